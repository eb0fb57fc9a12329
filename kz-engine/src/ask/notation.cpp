// Typeset notation in a question, rewritten into the plain text the reader
// reads: matrices written as bmatrix or pmatrix environments become
// "[a b; c d]", "\frac{N}{D}" becomes "(N)/(D)", "\|G\|_2" a norm in bars,
// "\zeta" and "\omega_n" the names of their letters, and "I_2" beside a
// matrix the identity "eye(2)".
#include <algorithm>
#include <array>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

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

// A subscript digit (U+2080 to U+2089) as its value, or -1.
int subscript_digit(char32_t c) { return c >= 0x2080 && c <= 0x2089 ? static_cast<int>(c - 0x2080) : -1; }

// "Q = I_2" or "Q = I₂" in a question that writes a matrix is the identity
// of order 2: the letter I with a numeric subscript, set as a value ("="
// before it), and nothing that goes on with it after.
std::u32string identity_subscripts(std::u32string s) {
    const bool matrix = s.find(U'[') != npos || s.find(U"eye(") != npos || s.find(U"diag(") != npos;
    if (!matrix) return s;
    for (std::size_t k = 0; k + 1 < s.size(); ++k) {
        if (s[k] != U'I') continue;
        // A number may multiply it: "Q = 2I_2", "Q = 0.5 I_2", "Q = 2*I_2".
        std::size_t factor = k;
        while (factor > 0 && (s[factor - 1] == U' ' || s[factor - 1] == U'*')) --factor;
        const std::size_t factor_end = factor;
        while (factor > 0 && (is_ascii_digit(s[factor - 1]) || s[factor - 1] == U'.')) --factor;
        if (factor == factor_end) factor = k;
        if (factor == k && k > 0 && ascii_alnum(s[k - 1])) continue;
        if (factor < k && factor > 0 && (ascii_alnum(s[factor - 1]) || s[factor - 1] == U'-')) continue;
        std::u32string order;
        std::size_t end = k + 1;
        if (s[end] == U'_') {
            while (end + 1 < s.size() && is_ascii_digit(s[end + 1])) order += s[++end];
            ++end;
        } else {
            while (end < s.size() && subscript_digit(s[end]) >= 0)
                order += static_cast<char32_t>(U'0' + subscript_digit(s[end++]));
        }
        if (order.empty()) continue;
        if (end < s.size() &&
            (ascii_alnum(s[end]) || s[end] == U'_' || s[end] == U'(' || s[end] == U'^' || subscript_digit(s[end]) >= 0))
            continue;
        std::size_t before = factor;
        while (before > 0 && s[before - 1] == U' ') --before;
        if (before == 0 || s[before - 1] != U'=') continue;
        const std::u32string replacement = U"eye(" + order + U")";
        s.replace(k, end - k, replacement);
        k += replacement.size() - 1;
    }
    return s;
}

// "Q identity", "Q = identity", "Q is the identity matrix" in a question
// that writes a matrix is "Q = I", the identity whose order the written
// matrices fix: a lone capital letter, then "=", "is" or nothing, an
// optional "the" or "an", and the word "identity" ("identity matrix" too).
// Without "=" or "is" the letter must not follow "is" ("Is A the identity?").
std::u32string identity_words(std::u32string s) {
    const bool matrix = s.find(U'[') != npos || s.find(U"eye(") != npos || s.find(U"diag(") != npos;
    if (!matrix) return s;
    const auto word_before = [&](std::size_t end, std::u32string_view w) {
        return end >= w.size() && std::u32string_view(s).substr(end - w.size(), w.size()) == w &&
               (end == w.size() || !ascii_alnum(s[end - w.size() - 1]));
    };
    const auto skip_spaces = [&](std::size_t end) {
        while (end > 0 && s[end - 1] == U' ') --end;
        return end;
    };
    for (std::size_t k = s.find(U"identity"); k != npos; k = s.find(U"identity", k + 1)) {
        std::size_t end = k + 8;
        if (k > 0 && ascii_alnum(s[k - 1])) continue;
        if (end < s.size() && (ascii_alnum(s[end]) || s[end] == U'_' || s[end] == U'(')) continue;
        if (s.compare(end, 7, U" matrix") == 0 && (end + 7 == s.size() || !ascii_alnum(s[end + 7]))) end += 7;
        // "the identity of order 2" writes its order: the matrix reader reads it whole.
        if (s.compare(end, 9, U" of order") == 0 || s.compare(end, 8, U" of size") == 0) continue;
        std::size_t at = skip_spaces(k);
        if (word_before(at, U"the"))
            at = skip_spaces(at - 3);
        else if (word_before(at, U"an"))
            at = skip_spaces(at - 2);
        bool linked = true;
        if (at > 0 && s[at - 1] == U'=')
            at = skip_spaces(at - 1);
        else if (word_before(at, U"is"))
            at = skip_spaces(at - 2);
        else
            linked = false;
        if (at == 0 || at == k || s[at - 1] < U'A' || s[at - 1] > U'Z') continue;
        if (at >= 2 && (ascii_alnum(s[at - 2]) || s[at - 2] == U'_')) continue;
        // "Is A the identity?" asks about A rather than setting it.
        const std::size_t letter = skip_spaces(at - 1);
        if (!linked && (word_before(letter, U"is") || word_before(letter, U"Is"))) continue;
        const std::u32string replacement = U" = I";
        s.replace(at, end - at, replacement);
        k = at + replacement.size() - 1;
    }
    return s;
}

// The position of the bracket closing the one at s[open] (of the same
// kind, with any other brackets between), or npos.
std::size_t closing_of(std::u32string_view s, std::size_t open) {
    const char32_t o = s[open];
    const char32_t c = o == U'[' ? U']' : o == U'{' ? U'}' : U')';
    int depth = 0;
    for (std::size_t k = open; k < s.size(); ++k) {
        if (s[k] == o) ++depth;
        if (s[k] == c && --depth == 0) return k;
    }
    return npos;
}

// Whether the text inside a bracket groups a polynomial in s or z: only
// numbers, the one variable, operators, parentheses and powers, the
// variable written at least once, and no two operands side by side across
// a space (that is a list: "[1 2 3]", "[s 1]"). "s(s + 1)(s + 5)" and
// "(s + 1)(s² + 2s + 5)" group; "1 2 3", "0 1; -2 -3" and "a, b" do not.
bool groups_polynomial(std::u32string_view inside) {
    char32_t variable = 0;
    bool operation = false;
    char32_t before_space = 0;  // the last character before a run of spaces
    bool spaced = false;
    const auto operand_end = [](char32_t c) {
        return is_ascii_digit(c) || c == U's' || c == U'z' || c == U')' || c == U'.' || superscript_digit(c) >= 0;
    };
    const auto operand_start = [](char32_t c) {
        return is_ascii_digit(c) || c == U's' || c == U'z' || c == U'(' || c == U'.';
    };
    for (std::size_t k = 0; k < inside.size(); ++k) {
        const char32_t c = inside[k];
        if (c == U' ') {
            spaced = true;
            continue;
        }
        if (spaced && before_space != 0 && operand_end(before_space) && operand_start(c)) return false;
        spaced = false;
        before_space = c;
        if (c == U's' || c == U'z') {
            if (variable != 0 && variable != c) return false;
            variable = c;
            continue;
        }
        if (c == U'+' || c == U'-' || c == U'*' || c == U'/' || c == U'^' || c == U'(' || c == U')') {
            operation = true;
            continue;
        }
        if (is_ascii_digit(c) || c == U'.' || superscript_digit(c) >= 0) continue;
        return false;
    }
    return variable != 0 && operation;
}

// A fraction written in words ("(s + 1) over (s + 10)", "5 over (s^2 +
// 2s)") is the quotient "(s + 1)/(s + 10)": the denominator a group that
// holds a polynomial, the numerator such a group or a number ("(10)" too).
std::u32string groups_over(std::u32string s) {
    for (std::size_t k = s.find(U" over "); k != npos; k = s.find(U" over ", k + 1)) {
        std::size_t a = k, b = k + 6;
        while (a > 0 && s[a - 1] == U' ') --a;
        while (b < s.size() && s[b] == U' ') ++b;
        if (a == 0 || b == s.size() || s[b] != U'(') continue;
        const std::size_t close = closing_of(s, b);
        if (close == npos || !groups_polynomial(std::u32string_view(s).substr(b + 1, close - b - 1))) continue;
        bool numerator = false;
        if (s[a - 1] == U')') {
            int depth = 0;
            for (std::size_t j = a; j-- > 0;) {
                depth += s[j] == U')' ? 1 : s[j] == U'(' ? -1 : 0;
                if (depth != 0) continue;
                const std::u32string_view inside = std::u32string_view(s).substr(j + 1, a - j - 2);
                numerator = groups_polynomial(inside) ||
                            (!inside.empty() && std::all_of(inside.begin(), inside.end(), [](char32_t c) {
                                return is_ascii_digit(c) || c == U'.' || c == U' ';
                            }));
                break;
            }
        } else if (is_ascii_digit(s[a - 1])) {
            std::size_t start = a;
            while (start > 0 && (is_ascii_digit(s[start - 1]) || s[start - 1] == U'.')) --start;
            numerator = start == 0 || !(ascii_alnum(s[start - 1]) || s[start - 1] == U'_');
        }
        if (!numerator) continue;
        s.replace(a, b - a, U"/");
        k = a;
    }
    return s;
}

// Matrices written in other brackets: "diag{1, 2}" is "diag(1, 2)", and
// parentheses that hold only numbers in rows split by ";" ("A = (0 1; -2
// -3)", the column "(0; 1)") are a matrix's square brackets. Parentheses
// of a call or a group ("f(1; 2)", "(s + 1)") stay.
std::u32string matrix_brackets(std::u32string s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == U'{' && k >= 4 && s.compare(k - 4, 4, U"diag") == 0) {
            const std::size_t close = closing_of(s, k);
            if (close == npos) continue;
            s[k] = U'(';
            s[close] = U')';
            continue;
        }
        if (s[k] != U'(' || (k > 0 && (ascii_alnum(s[k - 1]) || s[k - 1] == U'_'))) continue;
        const std::size_t close = closing_of(s, k);
        if (close == npos) continue;
        bool rows = false, digits = false, numeric = true, commas = false;
        for (std::size_t j = k + 1; j < close && numeric; ++j) {
            const char32_t c = s[j];
            rows = rows || c == U';';
            commas = commas || c == U',';
            digits = digits || is_ascii_digit(c);
            numeric = is_ascii_digit(c) || c == U'.' || c == U'-' || c == U'+' || c == U' ' || c == U',' || c == U';';
        }
        // A row of numbers apart by blanks set as a value ("C = (1 0)") is
        // one too; with commas it is a tuple, read as a list already.
        std::size_t before = k;
        while (before > 0 && s[before - 1] == U' ') --before;
        const std::u32string inner = trimmed(std::u32string_view(s).substr(k + 1, close - k - 1));
        bool signs = true;  // every sign that of a number: "(1 -2)", not "(1 - 2)" or "(1 + 2)"
        for (std::size_t j = 0; j < inner.size(); ++j)
            if (inner[j] == U'+' || (inner[j] == U'-' && (j + 1 == inner.size() || !is_ascii_digit(inner[j + 1]))))
                signs = false;
        const bool row = !rows && !commas && signs && before > 0 && s[before - 1] == U'=' && inner.find(U' ') != npos;
        if ((!rows && !row) || !digits || !numeric) continue;
        s[k] = U'[';
        s[close] = U']';
        k = close;
    }
    return s;
}

// Square brackets and braces written as grouping in a transfer function
// ("K/[s(s + 1)(s + 5)]", "1/{s(s + 3)}") are parentheses; a bracket that
// holds a list or a matrix, and a brace of a power or subscript
// ("e^{-0.3 s}"), stays.
std::u32string grouping_brackets(std::u32string s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] != U'[' && s[k] != U'{') continue;
        if (s[k] == U'{' && k > 0 && (s[k - 1] == U'^' || s[k - 1] == U'_' || s[k - 1] == U'\\')) continue;
        const std::size_t close = closing_of(s, k);
        if (close == npos) continue;
        std::u32string inside = s.substr(k + 1, close - k - 1);
        for (char32_t& c : inside)
            if (c == U'[' || c == U'{')
                c = U'(';
            else if (c == U']' || c == U'}')
                c = U')';
        if (!groups_polynomial(inside)) continue;
        s[k] = U'(';
        s[close] = U')';
    }
    return s;
}

// A power written in superscript digits after a closing parenthesis
// ("(s + 3)³") is the plain power "^3", which the polynomial reader takes
// after a group as after a variable.
std::u32string group_powers(std::u32string s) {
    for (std::size_t k = 1; k < s.size(); ++k) {
        if (s[k - 1] != U')' || superscript_digit(s[k]) < 0) continue;
        std::u32string power = U"^";
        std::size_t end = k;
        while (end < s.size() && superscript_digit(s[end]) >= 0)
            power += static_cast<char32_t>(U'0' + superscript_digit(s[end++]));
        s.replace(k, end - k, power);
        k += power.size() - 1;
    }
    return s;
}

// The coefficients of a polynomial written as a number ("2") or a list of
// numbers, highest power first ("[1 3 2]", "[1, 3, 2]"), or nothing.
std::optional<std::vector<std::u32string>> coefficient_list(std::u32string_view arg) {
    std::u32string inside = trimmed(arg);
    if (inside.size() >= 2 && inside.front() == U'[' && inside.back() == U']')
        inside = inside.substr(1, inside.size() - 2);
    std::vector<std::u32string> out;
    std::u32string number;
    const auto flush = [&] {
        if (!number.empty()) out.push_back(std::move(number));
        number.clear();
    };
    for (char32_t c : inside) {
        if (c == U' ' || c == U',') {
            flush();
        } else if (is_ascii_digit(c) || c == U'.' || ((c == U'-' || c == U'+') && number.empty())) {
            number += c;
        } else {
            return std::nullopt;
        }
    }
    flush();
    const auto digit = [](const std::u32string& n) { return std::any_of(n.begin(), n.end(), is_ascii_digit); };
    if (out.empty() || !std::all_of(out.begin(), out.end(), digit)) return std::nullopt;
    return out;
}

// The polynomial in s of coefficients written highest power first:
// "[1 3 2]" is "s^2 + 3 s + 2"; zero coefficients are left out and a unit
// coefficient before a power of s is not written.
std::u32string polynomial_in_s(const std::vector<std::u32string>& coefficients) {
    std::u32string out;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        std::u32string c = coefficients[i];
        const std::size_t power = coefficients.size() - 1 - i;
        const bool negative = c.front() == U'-';
        if (c.front() == U'-' || c.front() == U'+') c.erase(0, 1);
        if (std::all_of(c.begin(), c.end(), [](char32_t d) { return d == U'0' || d == U'.'; })) continue;
        out += out.empty() ? (negative ? U"-" : U"") : (negative ? U" - " : U" + ");
        const bool unit = c == U"1" || c == U"1.0";
        if (power == 0 || !unit) out += c;
        if (power > 0) out += unit ? U"s" : U" s";
        if (power > 1) {
            out += U'^';
            out += static_cast<char32_t>(U'0' + power);
        }
    }
    return out.empty() ? U"0" : out;
}

// A transfer function built from its coefficient lists, "tf([1], [1 2])"
// or "tf(2, [1 3 2])", is the quotient of the two polynomials in s it
// writes, "((1)/(s + 2))", which the expression reader reads as any
// written transfer function. A call with other arguments stays as written.
std::u32string coefficient_transfer_functions(std::u32string s) {
    for (std::size_t k = s.find(U"tf("); k != npos; k = s.find(U"tf(", k + 1)) {
        if (k > 0 && (ascii_alnum(s[k - 1]) || s[k - 1] == U'_')) continue;
        const std::size_t close = closing_of(s, k + 2);
        if (close == npos) continue;
        // The arguments, split at the commas outside the lists.
        std::vector<std::vector<std::u32string>> lists;
        bool read = true;
        int depth = 0;
        std::size_t start = k + 3;
        for (std::size_t i = k + 3; i <= close && read; ++i) {
            if (s[i] == U'[') ++depth;
            if (s[i] == U']') --depth;
            if (i < close && (depth > 0 || s[i] != U',')) continue;
            auto c = coefficient_list(std::u32string_view(s).substr(start, i - start));
            read = c.has_value();
            if (read) lists.push_back(std::move(*c));
            start = i + 1;
        }
        if (!read || lists.size() != 2 || lists[0].size() > 10 || lists[1].size() > 10) continue;
        const std::u32string quotient = U"((" + polynomial_in_s(lists[0]) + U")/(" + polynomial_in_s(lists[1]) + U"))";
        s.replace(k, close + 1 - k, quotient);
        k += quotient.size() - 1;
    }
    return s;
}

// Whether a line holds only numbers (at least one), separated by spaces.
bool number_row(std::u32string_view line, std::size_t& count) {
    count = 0;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == U' ' || line[k] == U'\t')) ++k;
        if (k >= line.size()) break;
        if (line[k] == U'-' || line[k] == U'+') ++k;
        bool digit = false;
        for (; k < line.size() && (is_ascii_digit(line[k]) || line[k] == U'.'); ++k)
            if (is_ascii_digit(line[k])) digit = true;
        if (!digit || (k < line.size() && line[k] != U' ' && line[k] != U'\t')) return false;
        ++count;
    }
    return count > 0;
}

// A matrix written after "A =" as rows on the lines that follow ("A =\n1
// 0.1\n0 1") is the bracketed matrix "A = [1 0.1; 0 1]": two or more lines
// of numbers, each with as many as the first, right after a line that ends
// in "=".
std::u32string matrix_lines(std::u32string s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] != U'=') continue;
        std::size_t at = k + 1;
        while (at < s.size() && (s[at] == U' ' || s[at] == U'\t')) ++at;
        if (at >= s.size() || s[at] != U'\n') continue;
        std::vector<std::u32string> rows;
        std::size_t width = 0, end = at;
        while (end < s.size() && s[end] == U'\n') {
            const std::size_t next = s.find(U'\n', end + 1);
            const std::size_t stop = next == npos ? s.size() : next;
            std::size_t count = 0;
            const std::u32string line = trimmed(std::u32string_view(s).substr(end + 1, stop - end - 1));
            if (!number_row(line, count) || (width != 0 && count != width)) break;
            width = count;
            rows.push_back(line);
            end = stop;
        }
        if (rows.size() < 2) continue;
        std::u32string matrix = U" [";
        for (std::size_t r = 0; r < rows.size(); ++r) matrix += (r > 0 ? U"; " : U"") + rows[r];
        matrix += U"]\n";
        s.replace(k + 1, end - k - 1 + (end < s.size() ? 1 : 0), matrix);
        k += matrix.size();
    }
    return s;
}

// A line of code notation: an assignment whose left side is a name of at
// most three words, maybe with its arguments ("den = [3 4.2 27];", "T =
// feedback(G, H)", "den of T = ?", "dcgain(ss(A,B,C,D)) = ?"). A sentence
// with a value in it ("The plant has A = ...") says more before its "=".
bool code_line(std::u32string_view line) {
    const std::u32string text = trimmed(line);
    const std::size_t eq = text.find(U'=');
    if (eq == npos || eq == 0 || text.find(U"==") != npos || !is_ascii_letter(text[0])) return false;
    std::size_t words = 0, depth = 0;
    bool in_word = false;
    for (std::size_t k = 0; k < eq; ++k) {
        const char32_t c = text[k];
        if (c == U'(' || c == U'[') ++depth;
        if ((c == U')' || c == U']') && depth > 0) --depth;
        const bool word_char = ascii_alnum(c) || c == U'_' || c == U'\'';
        if (depth == 0 && word_char && !in_word) ++words;
        in_word = word_char;
        if (!word_char && !is_white(c) && depth == 0 && c != U'(' && c != U')' && c != U']' && c != U'[') return false;
    }
    return words >= 1 && words <= 3;
}

// The position of the "%" that opens a comment of a code line ("den = [3
// 4.2 27];   % 3s^2 + 4.2s + 27"), or of a comment on a line of its own
// ("% estimator poles at -8") when `own_line` (beside a code line), or
// npos. The "%" stands apart, after a space or ";" and before a space, and
// no number stands right before it: "20 % overshoot", "%OS = 20" and a
// question that opens with "% overshoot" are percents.
std::size_t comment_start(std::u32string_view line, bool own_line) {
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] != U'%') continue;
        if (k + 1 < line.size() && !is_white(line[k + 1]) && line[k + 1] != U'%') return npos;
        if (k > 0 && !is_white(line[k - 1]) && line[k - 1] != U';') return npos;
        std::size_t before = k;
        while (before > 0 && is_white(line[before - 1])) --before;
        if (before == 0) return own_line ? k : npos;
        const char32_t c = line[before - 1];
        if (is_ascii_digit(c) || c == U'.') return npos;
        return code_line(line.substr(0, before)) ? k : npos;
    }
    return npos;
}

// Lines of code notation, one statement a line, with comments after "%":
// each line ends its statement as ";" does, so that the line that asks
// ("zeta = ?", "den of T = ?") is a clause of its own; a comment is a
// clause of its own after its line's statement, its words and values read
// as any others ("% negative feedback"). Lines of prose stay as written:
// only a line break between two code lines, or a line and a comment, ends
// a statement.
std::u32string code_lines(std::u32string s) {
    std::vector<std::u32string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t stop = std::min(s.find(U'\n', start), s.size());
        lines.push_back(s.substr(start, stop - start));
        if (stop >= s.size()) break;
        start = stop + 1;
    }
    std::vector<bool> code(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) code[k] = code_line(lines[k]);
    bool changed = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::u32string& line = lines[k];
        const bool beside_code = (k > 0 && code[k - 1]) || (k + 1 < lines.size() && code[k + 1]);
        if (const std::size_t at = comment_start(line, beside_code); at != npos) {
            std::size_t text = at;
            while (text < line.size() && (line[text] == U'%' || is_white(line[text]))) ++text;
            std::u32string statement = trimmed(std::u32string_view(line).substr(0, at));
            const std::u32string remark = trimmed(std::u32string_view(line).substr(text));
            if (!statement.empty() && !remark.empty() && statement.back() != U';') statement += U';';
            line = statement + (statement.empty() || remark.empty() ? U"" : U" ") + remark;
            code[k] = true;
            changed = true;
        }
    }
    std::u32string out = lines[0];
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::u32string before = trimmed(lines[k - 1]);
        const bool ends = !before.empty() && std::u32string_view(U";,.:?!").find(before.back()) != npos;
        const bool joined = code[k - 1] && code[k] && !before.empty() && !trimmed(lines[k]).empty() && !ends;
        changed = changed || joined;
        out += joined ? U"; " : U"\n";
        out += lines[k];
    }
    return changed ? out : s;
}

}  // namespace

int superscript_digit(char32_t c) {
    switch (c) {
    case 0x2070: return 0;
    case 0x00B9: return 1;
    case 0x00B2: return 2;
    case 0x00B3: return 3;
    default: return c >= 0x2074 && c <= 0x2079 ? static_cast<int>(c - 0x2070) : -1;
    }
}

// A polynomial in s or z said in words: "s squared" and "s cubed" are s^2
// and s^3, and "plus" and "minus" between its terms ("s^2 plus 4 s plus
// 16") are its signs. Only a run of two terms or more, one of them a power
// of the variable, is such a polynomial: "2 plus 3" and "2 s plus 0.5 s"
// (times in seconds) stay words.
std::u32string polynomial_words(std::u32string s) {
    std::string text = encode_text(s);
    static const std::regex powers(R"(\b([sz]) (squared|cubed)\b)");
    text = std::regex_replace(text, powers, "$1^$2");
    for (const auto& [word, power] : {std::pair{"^squared", "^2"}, std::pair{"^cubed", "^3"}})
        for (std::size_t at; (at = text.find(word)) != std::string::npos;)
            text.replace(at, std::string_view(word).size(), power);
    static const std::string term = R"((?:(?:\d+(?:\.\d+)?\s?\*?\s?)?[sz](?:\^\d)?|\d+(?:\.\d+)?))";
    static const std::regex run("(^|[^A-Za-z0-9_.])(" + term + R"((?:\s+(?:plus|minus)\s+)" + term +
                                ")+)(?![A-Za-z0-9_])");
    static const std::regex sign(R"(\s+(plus|minus)\s+)");
    std::string out;
    auto begin = text.cbegin();
    for (std::smatch m; std::regex_search(begin, text.cend(), m, run);) {
        const std::string body = m[2].str();
        out.append(begin, m[2].first);
        if (body.find('^') == std::string::npos) {
            out += body;
        } else {
            std::string signed_body;
            auto from = body.cbegin();
            for (std::smatch w; std::regex_search(from, body.cend(), w, sign);) {
                signed_body.append(from, w[0].first);
                signed_body += w[1].str() == "plus" ? " + " : " - ";
                from = w[0].second;
            }
            signed_body.append(from, body.cend());
            out += signed_body;
        }
        begin = m[2].second;
    }
    out.append(begin, text.cend());
    return decode_text(out);
}

std::u32string plain_notation(std::u32string text) {
    if (text.find(U'{') != npos) text = plain_scripts(text);
    if (text.find(U'\\') != npos) text = plain(text);
    if (text.find(U'\n') != npos) text = matrix_lines(std::move(text));
    if (text.find(U'\n') != npos || text.find(U'%') != npos) text = code_lines(std::move(text));
    const auto subscripted_i = [&] {
        for (std::size_t k = 0; k + 1 < text.size(); ++k)
            if (text[k] == U'I' && (text[k + 1] == U'_' || subscript_digit(text[k + 1]) >= 0)) return true;
        return false;
    };
    if (text.find(U'(') != npos || text.find(U"diag{") != npos) text = matrix_brackets(std::move(text));
    if (subscripted_i()) text = identity_subscripts(std::move(text));
    if (text.find(U"identity") != npos) text = identity_words(std::move(text));
    if (text.find(U" squared") != npos || text.find(U" cubed") != npos || text.find(U" plus ") != npos ||
        text.find(U" minus ") != npos)
        text = polynomial_words(std::move(text));
    if (text.find(U"tf(") != npos) text = coefficient_transfer_functions(std::move(text));
    if (text.find(U'[') != npos || text.find(U'{') != npos) text = grouping_brackets(std::move(text));
    if (text.find(U')') != npos) text = group_powers(std::move(text));
    if (text.find(U" over ") != npos) text = groups_over(std::move(text));
    return text;
}

}  // namespace kz::ask_detail
