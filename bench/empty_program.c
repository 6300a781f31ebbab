/* The floor of a program's start-up: a C program that does nothing. */
int main(void) { return 0; }
