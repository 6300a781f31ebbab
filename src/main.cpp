#include "runtime/startup.h"

int main() { runtime::programEntry(); }
