// Nothing: the time and memory of starting the shell.
