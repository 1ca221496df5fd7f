// The program that builds the test binaries' shared precompiled header; it does nothing.
int main()
{
    return 0;
}
