/*---
description: Fails with the failure line it prints from a job
flags: [async]
---*/
Promise.reject(new Error("reported")).catch(function(error) {
  print("Test262:AsyncTestFailure:" + error.name + ": " + error.message);
});
