try { while (1); } catch (e) {} finally { for (;;); }
;debugger;
