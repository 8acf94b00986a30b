var C = class {}; for (var i = 0; i < 30000; i++) C = class extends C {}; try { new C() } catch (e) {}
