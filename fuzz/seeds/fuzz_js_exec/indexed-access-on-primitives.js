var s = "66\u2029123"; s[2]; s[1] = 5; var y = Symbol("y"); try { y[0] } catch (e) {} try { y[0] = 1 } catch (e) {} (1n)[0];
