// A network as a figure: the edges of an "edges" input, else an edge list the
// answer computed. Nodes sit on an ellipse or at the rows of a coordinate
// matrix input; nodes the answer names are filled, nodes other inputs name
// are ringed, and a per-node value of the answer is written under each node.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "kz/coerce.h"
#include "kz/figures/chooser.h"
#include "kz/num.h"
#include "kz/text.h"

namespace kz {

namespace {

std::optional<CoercedValue> coerced(const InputView& view, const InputValue& value) {
    if (!view.declaration) return std::nullopt;
    auto c = coerce_input(*view.declaration, value);
    if (!c.ok()) return std::nullopt;
    return std::move(c).value();
}

// The decimal text of a JSON number written as a 64-bit integer.
std::optional<std::string> integer_text(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    const std::string& t = v.number_text();
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return int_to_text(n);
}

std::optional<std::string> name_of(const json::Value& v) {
    if (v.is_string()) return v.as_string();
    return integer_text(v);
}

// A node name read as a row index: an optional "+", then decimal digits.
std::optional<std::size_t> row_index(std::string_view name, std::size_t rows) {
    if (!name.empty() && name[0] == '+') name.remove_prefix(1);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc() || end != name.data() + name.size() || n >= rows) return std::nullopt;
    return static_cast<std::size_t>(n);
}

std::string f1(double x) { return fixed_text(x, 1); }

// The edges a graph draws and where they come from.
struct GraphEdges {
    std::vector<Edge> edges;
    std::string source;
    bool computed = false;
};

// The edges of the first "edges" input that reads, with its name; none when
// no input holds edges.
GraphEdges given_edges(const AnswerFacts& facts) {
    GraphEdges g;
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        if (!view || view->type != "edges" || !view->declaration) continue;
        const std::optional<CoercedValue> c = coerced(*view, given.second);
        const auto* e = c ? std::get_if<CoercedValue::Edges>(&c->value) : nullptr;
        if (!e) continue;
        g.edges = e->v;
        g.source = given.first;
        break;
    }
    return g;
}

// The edge list the answer computed: the first output with "edge" in its
// name holding a list, its first 60 items pairs; none when there is no such
// output or an item is not a pair.
std::optional<GraphEdges> computed_edges(const AnswerFacts& facts) {
    const OutputRecord* found = nullptr;
    for (const OutputRecord& o : facts.outputs) {
        if (o.name.find("edge") != std::string::npos && o.value.is_array()) {
            found = &o;
            break;
        }
    }
    if (!found) return std::nullopt;
    GraphEdges g;
    const std::vector<json::Value>& items = found->value.items();
    for (std::size_t i = 0; i < items.size() && i < 60; ++i) {
        if (!items[i].is_array() || items[i].items().size() < 2) return std::nullopt;
        const auto text = [](const json::Value& v) { return v.is_string() ? v.as_string() : json::write(v); };
        g.edges.push_back(Edge{text(items[i].items()[0]), text(items[i].items()[1]), std::nullopt});
    }
    g.source = found->name;
    g.computed = true;
    return g;
}

// The node names in order of first appearance in the edges.
std::vector<std::string> edge_nodes(const std::vector<Edge>& edges) {
    std::vector<std::string> nodes;
    const auto add_node = [&nodes](const std::string& name) {
        if (std::find(nodes.begin(), nodes.end(), name) == nodes.end()) nodes.push_back(name);
    };
    for (const Edge& e : edges) {
        add_node(e.u);
        add_node(e.v);
    }
    return nodes;
}

// Coordinates: the rows of the first two-column matrix input that every
// node name indexes.
std::optional<std::vector<std::pair<double, double>>> node_coordinates(const AnswerFacts& facts,
                                                                       const std::vector<std::string>& nodes) {
    for (const GivenPair& given : facts.inputs) {
        const InputView* view = first_view(facts.views, given.first);
        if (!view || view->type != "matrix" || !view->declaration) continue;
        const std::optional<CoercedValue> c = coerced(*view, given.second);
        const auto* m = c ? std::get_if<CoercedValue::Matrix>(&c->value) : nullptr;
        if (!m || m->v.empty() || m->v[0].size() != 2) continue;
        std::vector<std::pair<double, double>> points;
        for (const std::string& name : nodes) {
            const std::optional<std::size_t> row = row_index(name, m->v.size());
            if (!row) break;
            points.emplace_back(m->v[*row][0], m->v[*row][1]);
        }
        if (points.size() != nodes.size()) continue;
        return points;
    }
    return std::nullopt;
}

// What the answer says about the nodes: the nodes it names (filled) and a
// per-node number list written under the nodes.
struct AnswerMarks {
    std::vector<std::string> filled;
    std::optional<std::string> labels_name;
    std::vector<std::string> labels;
};

AnswerMarks answer_marks(const AnswerFacts& facts, const std::vector<std::string>& nodes) {
    const std::size_t n = nodes.size();
    const auto is_node = [&nodes](const std::string& name) {
        return std::find(nodes.begin(), nodes.end(), name) != nodes.end();
    };
    AnswerMarks marks;
    for (const OutputRecord& o : facts.outputs) {
        if (o.value.is_array()) {
            const std::vector<json::Value>& items = o.value.items();
            if (items.empty() || items.size() > 64) continue;
            std::vector<std::optional<std::string>> names;
            for (const json::Value& v : items) names.push_back(name_of(v));
            const bool all_nodes =
                std::all_of(names.begin(), names.end(), [&](const auto& name) { return name && is_node(*name); });
            const std::optional<std::vector<double>> numbers = json_numbers(items);
            if (items.size() == n && numbers && !marks.labels_name && !all_nodes) {
                marks.labels_name = o.name;
                for (double x : *numbers) marks.labels.push_back(number_text(3, x));
            } else if (all_nodes && items.size() < n) {
                for (const auto& name : names)
                    if (std::find(marks.filled.begin(), marks.filled.end(), *name) == marks.filled.end())
                        marks.filled.push_back(*name);
            }
        } else if (const std::optional<std::string> name = name_of(o.value)) {
            static const char* const kWords[] = {"best", "most", "node", "nearest", "farthest"};
            const bool named = std::any_of(std::begin(kWords), std::end(kWords),
                                           [&](const char* w) { return o.name.find(w) != std::string::npos; });
            if (named && is_node(*name)) marks.filled.push_back(*name);
        }
    }
    return marks;
}

// The nodes that the other inputs name (ringed): an input whose text,
// number or list names some but not all nodes and nothing else.
std::vector<std::string> ringed_nodes(const AnswerFacts& facts, const std::string& source,
                                      const std::vector<std::string>& nodes) {
    const std::size_t n = nodes.size();
    const auto is_node = [&nodes](const std::string& name) {
        return std::find(nodes.begin(), nodes.end(), name) != nodes.end();
    };
    std::vector<std::string> ringed;
    for (const GivenPair& given : facts.inputs) {
        if (given.first == source) continue;
        const InputView* view = first_view(facts.views, given.first);
        if (!view) continue;
        const std::string text = input_value_text(given.second).value_or("");
        std::vector<std::string> pieces;
        if (view->type == "text" || view->type == "integer" || view->type == "vector") {
            std::size_t start = 0;
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != ',' && text[i] != ';' && text[i] != ' ') continue;
                const std::string piece(trim_unicode_space(std::string_view(text).substr(start, i - start)));
                if (!piece.empty()) pieces.push_back(piece);
                start = i + 1;
            }
        } else if (view->type == "number") {
            pieces.emplace_back(trim_unicode_space(text));
        } else {
            continue;
        }
        if (pieces.empty() || pieces.size() >= n || !std::all_of(pieces.begin(), pieces.end(), is_node)) continue;
        for (const std::string& p : pieces)
            if (std::find(ringed.begin(), ringed.end(), p) == ringed.end()) ringed.push_back(p);
    }
    return ringed;
}

// Where the nodes are drawn: the coordinates on equal-scale axes, else on an
// ellipse from the top, clockwise.
std::vector<std::pair<double, double>> node_positions(const std::optional<std::vector<std::pair<double, double>>>& at,
                                                      std::size_t n) {
    std::vector<std::pair<double, double>> position;
    if (at) {
        std::vector<double> xs;
        std::vector<double> ys;
        for (const auto& [x, y] : *at) {
            xs.push_back(x);
            ys.push_back(y);
        }
        const auto [xa, ya] = equal_scale_axes(xs, ys);
        for (const auto& [x, y] : *at) position.emplace_back(xa.project(x), ya.project(y));
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const double a =
                static_cast<double>(i) * 2 * std::numbers::pi / static_cast<double>(n) - std::numbers::pi / 2;
            position.emplace_back(300 + 136.25 * std::cos(a), 165 + 109 * std::sin(a));
        }
    }
    return position;
}

// The figure's body: the headline, the edges with their weights (up to 30
// edges), then the nodes with their rings, fills, names and labels.
std::string graph_body(const AnswerFacts& facts, const std::vector<Edge>& edges, const std::vector<std::string>& nodes,
                       const std::vector<std::pair<double, double>>& position, const AnswerMarks& marks,
                       const std::vector<std::string>& ringed) {
    const std::size_t n = nodes.size();
    const auto index_of = [&nodes](const std::string& name) {
        return static_cast<std::size_t>(std::find(nodes.begin(), nodes.end(), name) - nodes.begin());
    };
    const int radius = n <= 16 ? 13 : 9;
    std::string body;
    chart_title(body, facts.headline);
    for (const Edge& e : edges) {
        const auto [x1, y1] = position[index_of(e.u)];
        const auto [x2, y2] = position[index_of(e.v)];
        body += "<line class=\"kzp-k\" x1=\"" + f1(x1) + "\" y1=\"" + f1(y1) + "\" x2=\"" + f1(x2) + "\" y2=\"" +
                f1(y2) + "\"/>";
        if (edges.size() <= 30 && e.weight)
            body += "<text class=\"kzp-vt\" x=\"" + f1((x1 + x2) / 2 + 4) + "\" y=\"" + f1((y1 + y2) / 2 - 4) +
                    "\" text-anchor=\"middle\">" + xml_escape(number_text(4, *e.weight)) + "</text>";
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto [x, y] = position[i];
        if (std::find(ringed.begin(), ringed.end(), nodes[i]) != ringed.end())
            body += "<circle class=\"kzp-k\" cx=\"" + f1(x) + "\" cy=\"" + f1(y) + "\" r=\"" +
                    f1(static_cast<double>(radius + 5)) + "\"/>";
        const bool fill = std::find(marks.filled.begin(), marks.filled.end(), nodes[i]) != marks.filled.end();
        body += "<circle class=\"" + std::string(fill ? "kzp-d" : "kzp-d4") + "\" cx=\"" + f1(x) + "\" cy=\"" + f1(y) +
                "\" r=\"" + std::to_string(radius) + "\"/><text class=\"kzp-bt\" x=\"" + f1(x) + "\" y=\"" +
                f1(y + 4.5) + "\" text-anchor=\"middle\">" + xml_escape(truncate_text(nodes[i], 4)) + "</text>";
        if (marks.labels_name)
            body += "<text class=\"kzp-vt\" x=\"" + f1(x) + "\" y=\"" + f1(y + radius + 15) +
                    "\" text-anchor=\"middle\">" + xml_escape(marks.labels[i]) + "</text>";
    }
    return body;
}

}  // namespace

std::optional<FigureDrawing> graph_figure(const AnswerFacts& facts) {
    GraphEdges g = given_edges(facts);
    if (g.edges.empty()) {
        std::optional<GraphEdges> computed = computed_edges(facts);
        if (!computed) return std::nullopt;
        g = std::move(*computed);
    }
    const std::vector<Edge>& edges = g.edges;
    if (edges.empty() || edges.size() > 60) return std::nullopt;
    const std::vector<std::string> nodes = edge_nodes(edges);
    if (nodes.size() > 32) return std::nullopt;
    const std::size_t n = nodes.size();

    const std::optional<std::vector<std::pair<double, double>>> at = node_coordinates(facts, nodes);
    const AnswerMarks marks = answer_marks(facts, nodes);
    const std::vector<std::string> ringed = ringed_nodes(facts, g.source, nodes);
    const bool weights = edges.size() <= 30 &&
                         std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return e.weight.has_value(); });

    FigureDrawing d;
    d.body = graph_body(facts, edges, nodes, node_positions(at, n), marks, ringed);
    d.title = g.computed ? "The computed " + g.source + " as a graph"
                         : "The network of " + g.source + " (" + std::to_string(n) + " nodes, " +
                               std::to_string(edges.size()) + " edges)";
    d.description = "The " + std::to_string(edges.size()) + " edges as given" +
                    (weights ? " (weights written on them)" : "") + ", drawn " +
                    (at ? "at the given coordinates" : "with the nodes on a circle") + ".";
    if (!marks.filled.empty())
        d.description += " Filled: nodes named by the answer (" + join_text(marks.filled, ", ") + ").";
    if (!ringed.empty()) d.description += " Ringed: nodes named in the inputs (" + join_text(ringed, ", ") + ").";
    if (marks.labels_name) d.description += " Under each node: its " + *marks.labels_name + ".";
    return d;
}

}  // namespace kz
