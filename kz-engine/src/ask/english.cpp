// The English word list the question reader consults before it takes a word
// outside its vocabulary for a typing error of one inside it.
#include <string_view>
#include <unordered_set>

#include "reader.h"

namespace kz {

// The bytes of the word list placed into the program (one word a line).
std::string_view english_words_text();

bool is_english_word(std::string_view lower) {
    // Built once, on first use: lower-case words only, so that names
    // ("Bode") and possessives ("gain's") of the list are not taken for
    // ordinary words. The views point into the embedded bytes.
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> out;
        const std::string_view text = english_words_text();
        out.reserve(70000);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view word = text.substr(start, end - start);
            bool plain = !word.empty();
            for (const char c : word) plain = plain && c >= 'a' && c <= 'z';
            if (plain) out.insert(word);
            start = end + 1;
        }
        return out;
    }();
    return words.contains(lower);
}

}  // namespace kz
