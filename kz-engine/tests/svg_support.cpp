/*
 * Checks a figure document twice over, once as raw text and once as a parsed tree, and passes
 * drawing on to the main library. The parsed tree does not show where xmlns stood among the root's
 * attributes, so their order is read from the text. After a successful parse the root is checked
 * first, then a recursive walk gathers ids, url references and attribute faults. References are
 * resolved after the walk has ended, since an element may point to an id that comes later. Both
 * steps add messages to one list, which is joined into the returned text.
 */
#include "svg_support.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "kz/figkit.h"

namespace kz::test_svg {

namespace {

// ---- Checking ----

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

struct Attribute {
    std::string name;
    std::string value;
};

// The attributes of the root start tag as written, in order. The values of
// a figure's root never hold a quote or '>' (they are escaped).
std::vector<Attribute> root_attributes(std::string_view svg) {
    std::vector<Attribute> out;
    // The space is part of the match, so a bare "<svg>" gives an empty list, which check_root then
    // reports as wrong root attributes.
    if (svg.substr(0, 5) != "<svg ") return out;
    // Index 4 is the space after "<svg". For <svg class="kzp"> the scan moves to 5, finds '=' at
    // 10 and the closing quote at 15, stores class and kzp, and stops at the '>' at 16.
    std::size_t i = 4;
    while (i < svg.size()) {
        while (i < svg.size() && svg[i] == ' ') ++i;
        if (i >= svg.size() || svg[i] == '>' || svg[i] == '/') break;
        const std::size_t eq = svg.find('=', i);
        // An attribute not written as name="value" ends the scan. The pairs read so far are kept,
        // so the list comes out short and the comparison of names in check_root fails.
        if (eq == std::string_view::npos || eq + 1 >= svg.size() || svg[eq + 1] != '"') break;
        const std::size_t close = svg.find('"', eq + 2);
        if (close == std::string_view::npos) break;
        out.push_back({std::string(svg.substr(i, eq - i)), std::string(svg.substr(eq + 2, close - eq - 2))});
        i = close + 1;
    }
    return out;
}

// A null pointer becomes the empty string, so callers can pass on what libxml2 returns without a
// test of their own.
std::string text_of(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// xmlGetProp returns a new string that the caller must free, so it is copied first. A missing
// attribute and an empty one both come back as "".
std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = text_of(v);
    xmlFree(v);
    return out;
}

// Joins the text of the node and its descendants with entities already decoded. The buffer belongs
// to the caller, as in attribute().
std::string content(const xmlNode* node) {
    xmlChar* v = xmlNodeGetContent(node);
    std::string out = text_of(v);
    xmlFree(v);
    return out;
}

// Takes the run of letters, digits and hyphens after a dot as a name: ".kzp-c{" gives "kzp-c". The
// sheet is not parsed as CSS, so the place of the dot does not matter.
std::set<std::string> stylesheet_classes() {
    std::set<std::string> out;
    const std::string_view sheet = figure_stylesheet();
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        if (sheet[i] != '.') continue;
        std::size_t j = i + 1;
        while (j < sheet.size() && (std::isalnum(static_cast<unsigned char>(sheet[j])) || sheet[j] == '-')) ++j;
        out.insert(std::string(sheet.substr(i + 1, j - i - 1)));
        // The loop's ++i then lands on j itself, so a dot that follows the name at once, as in
        // ".a.b", still starts the next name.
        i = j - 1;
    }
    return out;
}

// True when a run of letters in the value spells a non-finite number, also
// right after a path command letter ("MNaN,3", "L-inf").
bool has_non_finite(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size()) {
        // The cast matters for bytes above 127, as in UTF-8 text: a negative char passed to
        // isalpha is undefined behaviour.
        if (!std::isalpha(static_cast<unsigned char>(value[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < value.size() && std::isalpha(static_cast<unsigned char>(value[j]))) ++j;
        const std::string_view run = value.substr(i, j - i);
        // Only the end of the run is compared. "MNaN" matches after its command letter and "info"
        // does not, but "hinf" does, which is why numeric_part removes names beforehand.
        for (std::string_view word : {"NaN", "nan", "inf", "Inf", "infinity"})
            if (run.size() >= word.size() && run.substr(run.size() - word.size()) == word) return true;
        i = j;
    }
    return false;
}

// The part of an attribute value that may hold numbers: names (ids, the
// references to them and classes) are left out, so an id made from a key
// such as "ctrl_hinf_norm" is not taken for an infinity.
std::string numeric_part(std::string_view key, std::string_view value) {
    if (key == "id" || key == "class" || key.substr(0, 5) == "aria-") return "";
    std::string out;
    std::size_t pos = 0;
    // Copies the text around each reference: "0 url(#a) 1" becomes "0 " followed by " 1". pos
    // stands just after the last closed reference.
    for (std::size_t p = value.find("url(#"); p != std::string_view::npos; p = value.find("url(#", pos)) {
        out.append(value.substr(pos, p - pos));
        const std::size_t close = value.find(')', p);
        // Without a closing parenthesis the rest of the value counts as part of the name and is
        // left out.
        if (close == std::string_view::npos) return out;
        pos = close + 1;
    }
    out.append(value.substr(pos));
    return out;
}

// State of one walk over a document. ids and references are complete only after element() has
// returned for the root, so figure_problems compares them then and adds what it finds to the same
// problems list. Use a new Walk for each document, or ids of the last one would count as
// duplicates.
struct Walk {
    std::set<std::string> classes = stylesheet_classes();
    std::set<std::string> ids;
    std::vector<std::string> references;
    std::vector<std::string> problems;

    void element(const xmlNode* node, bool root) {
        const std::string name = text_of(node->name);
        for (const xmlAttr* a = node->properties; a; a = a->next) {
            const std::string key = text_of(a->name);
            const std::string value = attribute(node, key.c_str());
            // insert() reports false when the id is already there, so the first holder passes and
            // each later one gives a message.
            if (key == "id" && !ids.insert(value).second) problems.push_back("the id \"" + value + "\" is not unique");
            // The root's class is left to check_root, which demands exactly "kzp" whether or not
            // the stylesheet has a rule for it.
            if (key == "class" && !root) {
                std::size_t i = 0;
                while (i < value.size()) {
                    std::size_t j = value.find(' ', i);
                    if (j == std::string::npos) j = value.size();
                    const std::string cls = value.substr(i, j - i);
                    // Two spaces in a row, or one at the start, give an empty piece that is no
                    // class name.
                    if (!cls.empty() && !classes.count(cls))
                        problems.push_back("<" + name + "> has the class \"" + cls + "\", not in the stylesheet");
                    i = j + 1;
                }
            }
            if (value.find("CLIPID") != std::string::npos)
                problems.push_back("<" + name + " " + key + "> still holds CLIPID");
            if (has_non_finite(numeric_part(key, value)))
                problems.push_back("<" + name + " " + key + "=\"" + value + "\"> holds a non-finite number");
            for (std::size_t p = value.find("url(#"); p != std::string::npos; p = value.find("url(#", p + 1)) {
                const std::size_t close = value.find(')', p);
                // The 5 is the length of "url(#". In "url(#abc)" p is 0 and close is 8, so 3
                // characters are taken. When the parenthesis is missing, npos as the count takes
                // the rest of the value.
                references.push_back(value.substr(p + 5, close == std::string::npos ? close : close - p - 5));
            }
        }
        for (const xmlNode* c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) element(c, false);
    }
};

// Needs the tree and the text it was parsed from. libxml2 keeps xmlns apart from the other
// attributes, so their written order can only be seen in the text.
void check_root(const xmlNode* root, std::string_view svg, std::vector<std::string>& problems) {
    if (text_of(root->name) != "svg" || !root->ns || text_of(root->ns->href) != kSvgNamespace)
        problems.push_back("the root element is not an svg element in the SVG namespace");

    static const char* const kOrder[] = {"class", "viewBox",     "role",      "aria-labelledby", "aria-describedby",
                                         "xmlns", "font-family", "font-size", "width",           "height"};
    const std::vector<Attribute> attrs = root_attributes(svg);
    std::string names, expected;
    for (const Attribute& a : attrs) names += (names.empty() ? "" : " ") + a.name;
    for (const char* n : kOrder) expected += (expected.empty() ? "" : " ") + std::string(n);
    if (names != expected) {
        problems.push_back("the root attributes are \"" + names + "\", not \"" + expected + "\"");
        // The values below are read by position, 0 to 9, which is valid only when the names match
        // the expected list.
        return;
    }
    const auto value = [&](std::size_t i) -> const std::string& { return attrs[i].value; };
    const std::string& height = value(9);
    // The figure's id is what remains of aria-labelledby without its last two characters:
    // "kzm-resonance-info-t" gives "kzm-resonance-info". Two characters or fewer leave it empty,
    // which is reported below.
    const std::string id = value(3).size() > 2 ? value(3).substr(0, value(3).size() - 2) : "";
    const bool whole =
        !height.empty() && std::all_of(height.begin(), height.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (value(0) != "kzp") problems.push_back("the root class is not kzp");
    if (!whole) problems.push_back("the height \"" + height + "\" is not a whole number");
    // Compared as text, so a height of "340" needs exactly "0 0 520 340".
    if (value(1) != "0 0 520 " + height) problems.push_back("the viewBox \"" + value(1) + "\" does not match the size");
    if (value(2) != "img") problems.push_back("the role is not img");
    if (id.empty() || value(3) != id + "-t" || value(4) != id + "-d")
        problems.push_back("aria-labelledby and aria-describedby do not name {id}-t and {id}-d");
    if (value(5) != kSvgNamespace) problems.push_back("the namespace is not the SVG namespace");
    if (value(6) != "system-ui, sans-serif") problems.push_back("the root font-family is not system-ui, sans-serif");
    if (value(7) != "12") problems.push_back("the root font-size is not 12");
    if (value(8) != "520") problems.push_back("the width is not 520");

    // style, title and desc first, with nothing between the root's elements.
    std::vector<const xmlNode*> first;
    for (const xmlNode* c = root->children; c; c = c->next) {
        // Even a single line break is a text node and counts here, as does a comment. One message
        // is enough, so the loop stops, and elements after that point are not collected for the
        // checks below.
        if (c->type != XML_ELEMENT_NODE) {
            problems.push_back("the root holds text or other nodes between its elements");
            break;
        }
        if (first.size() < 3) first.push_back(c);
    }
    const char* const kFirst[] = {"style", "title", "desc"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The size test comes first so that a missing child is not dereferenced. Returning at the
        // first mismatch guarantees that first[0] to first[2] exist further down.
        if (i >= first.size() || text_of(first[i]->name) != kFirst[i]) {
            problems.push_back(std::string("child ") + std::to_string(i + 1) + " of the root is not " + kFirst[i]);
            return;
        }
    }
    if (content(first[0]) != figure_stylesheet()) problems.push_back("the style element is not the figure stylesheet");
    if (attribute(first[1], "id") != id + "-t") problems.push_back("the title's id is not {id}-t");
    if (attribute(first[2], "id") != id + "-d") problems.push_back("the desc's id is not {id}-d");
}

}  // namespace

std::string figure_problems(std::string_view svg) {
    std::vector<std::string> problems;
    // The check goes on after this message, so an XML declaration in front is reported together
    // with whatever else is wrong.
    if (svg.substr(0, 5) != "<svg ") problems.push_back("the document does not begin with its root element <svg");

    // No network, no entity substitution, no external document type.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "figure.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        // The error record belongs to libxml2 and is overwritten by later errors, so its text is
        // copied at once. The message usually ends in a line break, which would split the one-line
        // report.
        const xmlError* e = xmlGetLastError();
        std::string message = e && e->message ? e->message : "unknown error";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        problems.push_back("the document is not well-formed XML: " + message + " (line " +
                           std::to_string(e ? e->line : 0) + ")");
    } else {
        if (doc->intSubset) problems.push_back("the document has a document type declaration");
        const xmlNode* root = xmlDocGetRootElement(doc);
        if (!root) {
            problems.push_back("the document has no root element");
        } else {
            check_root(root, svg, problems);
            Walk walk;
            walk.element(root, true);
            for (const std::string& ref : walk.references)
                if (!walk.ids.count(ref)) walk.problems.push_back("url(#" + ref + ") names no element");
            problems.insert(problems.end(), walk.problems.begin(), walk.problems.end());
        }
        // Frees the nodes that root points into. The messages hold copies of the strings, so they
        // outlive the tree.
        xmlFreeDoc(doc);
    }
    std::string out;
    for (const std::string& p : problems) out += (out.empty() ? "" : "\n") + p;
    return out;
}

// The kz:: prefix is needed: without it the name would find this very function and call itself
// without end.
const kz::FontDatabase& load_figure_font_database() { return kz::load_figure_font_database(); }

std::optional<RasterImage> rasterize_figure(std::string_view svg, float scale) {
    return kz::render_svg(svg, scale, kz::load_figure_font_database());
}

}  // namespace kz::test_svg
