// A layer linked whole with only the layers below it (see CMakeLists.txt): the program does
// nothing; that it links is the check.
int main() {
    return 0;
}
