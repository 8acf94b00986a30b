var print = function () {};
for (var i = 0; i < 65536; i++) { try { throw i } catch (e) {} }
for (var j = 0; j < 65536; j++) { try { throw new Error("x") } catch (e) {} }
