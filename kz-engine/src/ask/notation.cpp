// Typeset notation in a question, rewritten into the plain text the reader
// reads: matrices written as bmatrix or pmatrix environments become
// "[a b; c d]", "\frac{N}{D}" becomes "(N)/(D)", "\|G\|_2" a norm in bars,
// "\zeta" and "\omega_n" the names of their letters, and "I_2" beside a
// matrix the identity "eye(2)".
#include <algorithm>
#include <array>
#include <string_view>

#include "internal.h"

namespace kz::ask_detail {

namespace {

constexpr std::size_t npos = std::u32string::npos;

bool ascii_alnum(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// The letters a command may name whose names the reader knows as symbols.
constexpr std::array<std::u32string_view, 24> kGreekNames = {
    U"alpha", U"beta",   U"gamma",  U"delta", U"epsilon", U"zeta",  U"eta",   U"theta",
    U"kappa", U"lambda", U"mu",     U"nu",    U"xi",      U"pi",    U"rho",   U"sigma",
    U"tau",   U"phi",    U"varphi", U"chi",   U"psi",     U"omega", U"Delta", U"Omega",
};

// The position of the brace closing the one at s[open], or npos.
std::size_t closing_brace(std::u32string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t k = open; k < s.size(); ++k) {
        if (s[k] == U'\\' && k + 1 < s.size()) {
            ++k;  // an escaped brace "\{" counts for nothing
            continue;
        }
        if (s[k] == U'{') ++depth;
        if (s[k] == U'}' && --depth == 0) return k;
    }
    return npos;
}

// The braced group starting at the first non-space at or after s[at]:
// its contents and the position after it, or nothing.
std::optional<std::pair<std::u32string_view, std::size_t>> braced_group(std::u32string_view s, std::size_t at) {
    while (at < s.size() && s[at] == U' ') ++at;
    if (at >= s.size() || s[at] != U'{') return std::nullopt;
    const std::size_t close = closing_brace(s, at);
    if (close == npos) return std::nullopt;
    return std::pair{s.substr(at + 1, close - at - 1), close + 1};
}

std::u32string plain(std::u32string_view s);

// The pieces of s split at sep (one or two characters) outside braces.
std::vector<std::u32string_view> split_outside_braces(std::u32string_view s, std::u32string_view sep) {
    std::vector<std::u32string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == U'{') ++depth;
        if (s[k] == U'}') --depth;
        if (depth == 0 && s.substr(k, sep.size()) == sep) {
            out.push_back(s.substr(start, k - start));
            k += sep.size() - 1;
            start = k + 1;
        } else if (s[k] == U'\\' && k + 1 < s.size() && sep != U"\\\\") {
            ++k;  // a command's backslash is never a cell separator
        }
    }
    out.push_back(s.substr(start));
    return out;
}

std::u32string trimmed(std::u32string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_white(s[a])) ++a;
    while (b > a && is_white(s[b - 1])) --b;
    return std::u32string(s.substr(a, b - a));
}

// The rows of a matrix environment's body ("-2 & 1 \\ 0 & -3") as the
// reader's matrix text ("[-2 1; 0 -3]"); a closing "\\" ends no row.
std::u32string matrix_text(std::u32string_view body) {
    std::vector<std::u32string_view> rows = split_outside_braces(body, U"\\\\");
    while (!rows.empty() && trimmed(rows.back()).empty()) rows.pop_back();
    std::u32string out = U"[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out += U"; ";
        const std::vector<std::u32string_view> cells = split_outside_braces(rows[r], U"&");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) out += U" ";
            out += trimmed(plain(cells[c]));
        }
    }
    return out + U"]";
}

// The environments that write a matrix of values (a "vmatrix" is a
// determinant, no matrix, and stays as written).
bool matrix_environment(std::u32string_view name) {
    return name == U"bmatrix" || name == U"pmatrix" || name == U"Bmatrix" || name == U"matrix" ||
           name == U"smallmatrix";
}

// A braced subscript of letters and digits is the plain one ("\omega_{n}"
// is "omega_n", "I_{2}" is "I_2"), and a braced power that is a number the
// plain power ("s^{2}" is "s^2"); a braced power of more than a number
// ("e^{-0.3 s}") is read as written.
std::u32string plain_scripts(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if ((c == U'_' || c == U'^') && i + 1 < s.size() && s[i + 1] == U'{') {
            const std::size_t close = closing_brace(s, i + 1);
            if (close != npos && close > i + 2) {
                const std::u32string_view inside = s.substr(i + 2, close - i - 2);
                bool plain = false;
                if (c == U'_') {
                    plain = std::all_of(inside.begin(), inside.end(), ascii_alnum);
                } else {
                    const std::size_t digits = inside[0] == U'-' || inside[0] == U'+' ? 1 : 0;
                    plain = inside.size() > digits &&
                            std::all_of(inside.begin() + static_cast<std::ptrdiff_t>(digits), inside.end(),
                                        [](char32_t d) { return is_ascii_digit(d) || d == U'.'; });
                }
                if (plain) {
                    out += c;
                    out += inside;
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

std::u32string plain(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (c != U'\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < s.size() && is_ascii_letter(s[end])) ++end;
        const std::u32string_view name = s.substr(i + 1, end - i - 1);
        if (name.empty()) {
            // "\|" is a bar of a norm; "\," "\;" "\:" "\!" are spacing.
            const char32_t next = s[i + 1];
            if (next == U'|') {
                out += U"||";
            } else if (next == U',' || next == U';' || next == U':' || next == U'!' || next == U' ') {
                out += U' ';
            } else if (next == U'{' || next == U'}') {
                out += next;
            } else {
                out += c;
                out += next;
            }
            i += 2;
            continue;
        }
        if (name == U"begin") {
            const auto env = braced_group(s, end);
            if (env && matrix_environment(env->first)) {
                const std::u32string closing = U"\\end{" + std::u32string(env->first) + U"}";
                const std::size_t stop = s.find(closing, env->second);
                if (stop != npos) {
                    out += matrix_text(s.substr(env->second, stop - env->second));
                    i = stop + closing.size();
                    continue;
                }
            }
        } else if (name == U"frac" || name == U"dfrac" || name == U"tfrac") {
            const auto top = braced_group(s, end);
            const auto bottom = top ? braced_group(s, top->second) : std::nullopt;
            if (bottom) {
                out += U"(" + plain(top->first) + U")/(" + plain(bottom->first) + U")";
                i = bottom->second;
                continue;
            }
        } else if (name == U"left" || name == U"right" || name == U"bigl" || name == U"bigr" || name == U"Bigl" ||
                   name == U"Bigr" || name == U"big" || name == U"Big") {
            // A sizing command: the delimiter after it is what is written.
            i = end;
            continue;
        } else if (name == U"cdot" || name == U"times") {
            out += U'*';
            i = end;
            continue;
        } else if (name == U"quad" || name == U"qquad") {
            out += U' ';
            i = end;
            continue;
        } else if (name == U"pm") {
            out += U'±';
            i = end;
            continue;
        } else if (name == U"le" || name == U"leq") {
            out += U"<=";
            i = end;
            continue;
        } else if (name == U"ge" || name == U"geq") {
            out += U">=";
            i = end;
            continue;
        } else if (name == U"infty") {
            out += U"inf";
            i = end;
            continue;
        } else if (name == U"mathrm" || name == U"text" || name == U"mathit" || name == U"mathbf" ||
                   name == U"operatorname") {
            if (const auto group = braced_group(s, end)) {
                out += plain(group->first);
                i = group->second;
                continue;
            }
        } else if (std::find(kGreekNames.begin(), kGreekNames.end(), name) != kGreekNames.end()) {
            out += name == U"varphi" ? std::u32string(U"phi") : std::u32string(name);
            i = end;
            continue;
        }
        // A command the reader has no plain form for stays as written.
        out += s.substr(i, end - i);
        i = end;
    }
    return out;
}

// "Q = I_2" in a question that writes a matrix is the identity of order 2:
// the letter I with a numeric subscript, set as a value ("=" before it),
// and nothing that goes on with it after.
std::u32string identity_subscripts(std::u32string s) {
    const bool matrix = s.find(U'[') != npos || s.find(U"eye(") != npos || s.find(U"diag(") != npos;
    if (!matrix) return s;
    for (std::size_t k = 0; k + 2 < s.size(); ++k) {
        if (s[k] != U'I' || s[k + 1] != U'_' || !is_ascii_digit(s[k + 2])) continue;
        if (k > 0 && ascii_alnum(s[k - 1])) continue;
        std::size_t end = k + 2;
        while (end < s.size() && is_ascii_digit(s[end])) ++end;
        if (end < s.size() && (ascii_alnum(s[end]) || s[end] == U'_' || s[end] == U'(' || s[end] == U'^')) continue;
        std::size_t before = k;
        while (before > 0 && s[before - 1] == U' ') --before;
        if (before == 0 || s[before - 1] != U'=') continue;
        const std::u32string replacement = U"eye(" + s.substr(k + 2, end - k - 2) + U")";
        s.replace(k, end - k, replacement);
        k += replacement.size() - 1;
    }
    return s;
}

}  // namespace

std::u32string plain_notation(std::u32string text) {
    if (text.find(U'{') != npos) text = plain_scripts(text);
    if (text.find(U'\\') != npos) text = plain(text);
    if (text.find(U"I_") != npos) text = identity_subscripts(std::move(text));
    return text;
}

}  // namespace kz::ask_detail
