#include <cstdio>

// The window and the command-line render join in later; until then the
// executable only tells how it will be called.
int main() {
    std::puts("Usage: Velmora render <project_folder> <output_folder> [wav|ogg|flac]");
    return 0;
}
