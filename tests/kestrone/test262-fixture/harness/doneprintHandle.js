// Stands in for the suite's doneprintHandle.js.
var asyncDone = "Test262:AsyncTestComplete";
