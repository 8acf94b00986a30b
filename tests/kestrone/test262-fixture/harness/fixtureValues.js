// An include that a test names in its metadata.
var fixtureValue = 42;
