// Stands in for the suite's sta.js.
var harnessStaLoaded = true;
