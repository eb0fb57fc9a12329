// Rewrites the "forms" member of the control pack's base document from the
// example questions of the procedures: ctrl_gen_forms <data/control_pack.json>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "documented_forms.h"

// Exits with 0 when the file is rewritten or already up to date, 1 when reading, finding the array
// or writing fails, and 2 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ctrl_gen_forms <data/control_pack.json>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The same path is opened again for writing below, so the reader lets go of it first.
    in.close();
    const auto rewritten = ctrl::with_forms(text.str(), ctrl::documented_forms(ctrl::control_model()));
    if (!rewritten) {
        std::cerr << argv[1] << ": no \"forms\" array\n";
        return 1;
    }
    // Equal text leaves the file untouched, so a second run with the same model changes nothing.
    if (*rewritten == text.str()) return 0;
    // Opening empties the file, so the whole new text must exist by now.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << *rewritten;
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cerr << "rewrote the forms of " << argv[1] << "\n";
    return 0;
}
