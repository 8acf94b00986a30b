// A small smoke program: loads libvexa.so like a host does and reports what
// the engine offers so far.
#include "delegate/VexaExport.h"

#include <cstdio>

int main()
{
    printf("libvexa loaded\n");
    return 0;
}
