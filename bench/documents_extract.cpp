// Prints a document's text as the prompter would import it, for the
// fidelity and speed measurements in documents_fidelity.py: the text on
// standard output, or the refusal on standard error with exit status 2.

#include <iostream>

#include "platform/linux/documents/documents.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: documents_extract <file>\n";
        return 1;
    }
    auto const r = cw::documents::extract_file(argv[1]);
    if (!r.ok) {
        std::cerr << r.error << '\n';
        return 2;
    }
    std::cout << r.text;
    return 0;
}
