/*---
description: The host object offers the global object and evalScript
---*/
$262.evalScript("var fromEvalScript = 7;");
fromEvalScript === 7 || evalScriptFailed;
$262.global.fromEvalScript === 7 || globalMissing;
