// Stands in for the suite's assert.js (the real one needs functions).
var harnessAssertLoaded = true;
