// The reading box of a typed question (the question, how it was read, the
// reading's message and the other readings) and the notice of a question
// that no capability read, with its closest capabilities.
#include <algorithm>

#include "imgui_internal.h"
#include "kestro/app/frame.h"
#include "kestro/app/page_text.h"
#include "kestro/app/panels.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
#include "kz/text.h"

namespace kestro {

// Lays out two blocks row by row from ImGui's cursor, keeping no state of its own between frames.
// reading_header draws the question and how it was read, then adds the message and the other
// readings when there is something to show; its rows append clicks to the FrameRecord's actions.
// not_read_notice reports clicks to its caller in a NoticeChoice instead. Both count their choices
// from 1. Rows that mix widgets save their top y and set the cursor back to it after SameLine, so
// that items of different heights share one line.
bool is_closest_match(const QuestionReading& reading, bool same) {
    const std::string& outcome = reading.outcome;
    // An answer rules out a closest match whatever the outcome says, and so does an open page that
    // is not the reading's own capability. An empty outcome counts like the two named ones.
    return same && !reading.has_answer && (outcome == "AMBIGUOUS" || outcome == "NEEDS_INPUT" || outcome.empty());
}

namespace {

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // The two ends move towards each other and stop when they meet, so text of blanks alone gives
    // an empty string.
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// Row 1: "Your question", the question slanted on one line, the close mark.
void question_row(const Palette& palette, const std::string& question, FrameRecord& record) {
    // Taken at the start of the line, because the close mark is placed from the row's full width
    // and the available width shrinks after each SameLine.
    const float row_width = ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    centred_label("Your question", FontFamily::proportional, 12.5f, palette.text_faint, top, 22);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
    // Keeps 34 free at the right, of which the close mark's place takes 22. With 400 left after
    // the label the question gets 366; in a very narrow panel it still gets 40.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 34.0f, 40.0f);
    if (slanted_line(question, palette.text, kBodySize, width, 22)) item_tooltip(question);
    // Given an offset, SameLine places the mark from the line's start instead of after the
    // question, so it stays at the right end whatever the question's length.
    ImGui::SameLine(std::max(0.0f, row_width - 22.0f));
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
    if (close_mark("##close_reading", palette.text_weak)) record.actions.push_back(act::CloseReading{});
}

// Row 2: "Read as" or "Closest match", the open capability and the values.
void read_as_row(const Palette& palette, const QuestionReading& reading, bool same, const OpenPage& page) {
    const char* lead = is_closest_match(reading, same) ? "Closest match" : "Read as";
    ImGui::AlignTextToFramePadding();
    label(lead, FontFamily::proportional, 12.5f, palette.text_faint);
    ImGui::SameLine();
    label(kz::typeset_marks(page.title), FontFamily::bold, kBodySize, palette.accent);
    // The placed values were read for the reading's own capability, so they are named only while
    // that one is open. For another page the row just says that it was chosen.
    if (same) {
        const std::vector<std::string> values = placed_value_texts(reading.inputs);
        if (!values.empty()) {
            ImGui::SameLine();
            one_line_label("with " + kz::join_text(values, ", "), FontFamily::proportional, 12.5f, palette.text_weak);
        }
        if (reading.has_answer && !reading.unused.empty()) {
            ImGui::SameLine();
            one_line_label("(not used: " + kz::join_text(reading.unused, ", ") + ")", FontFamily::proportional, 12.5f,
                           palette.text_faint);
        }
    } else {
        ImGui::SameLine();
        label("(your choice)", FontFamily::proportional, 12.5f, palette.text_weak);
    }
}

// Row 4: the other readings as chips when they fit, else behind a menu.
void other_readings_row(DesktopApp& app, const Palette& palette, const std::vector<std::string>& labels, float estimate,
                        float available, FrameRecord& record) {
    const Rect clip = window_clip();
    const float top = ImGui::GetCursorScreenPos().y;
    centred_label("Other readings", FontFamily::proportional, 12.5f, palette.text_faint, top, 28);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
    // All the chips are shown or none: the caller's estimate of their joint width decides, not a
    // measurement.
    if (available >= estimate) {
        // The chips' ids stay apart from the notice's chips of the same titles.
        ImGui::PushID("other_readings");
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            ImGui::PushID(static_cast<int>(i));
            // The number sent is the label's position counted from 1, so the labels must stay in
            // the order of the readings they name. The menu below sends the same numbers.
            if (chip_button(palette, labels[i].c_str(), false, app.shell))
                record.actions.push_back(act::Reading{ItemRef::number(i + 1)});
            ImGui::PopID();
            record_region(app.window_state, "reading:" + std::to_string(i + 1), item_rect(), clip);
        }
        ImGui::PopID();
        return;
    }
    const std::string title = std::to_string(labels.size()) + " more ▾";
    bool open = false;
    {
        // The block ends the font's scope before the popup is drawn, so the menu's entries do not
        // take this font.
        TextFont font(FontFamily::proportional, 13);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(palette.accent));
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
        // The text after "##" is not displayed but is part of the button's id.
        open = ImGui::Button((title + "##readings_menu").c_str());
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(2);
    }
    record_region(app.window_state, "readings_menu", item_rect(), clip);
    // OpenPopup and BeginPopup must run at the same level of the id stack to mean the same popup,
    // so neither is inside a PushID.
    if (open) ImGui::OpenPopup("##other_readings");
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(520, FLT_MAX));
    // Unlike a child window, a popup is ended only when BeginPopup returned true.
    if (ImGui::BeginPopup("##other_readings")) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Button(labels[i].c_str())) {
                record.actions.push_back(act::Reading{ItemRef::number(i + 1)});
                // A plain Button does not close the popup it stands in, so the menu is closed
                // here.
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
}

}  // namespace

// Gives one text for each input, in order: the name K with value 4 and unit rad/s becomes "K = 4
// rad/s". Without a unit no trailing space is left.
std::vector<std::string> placed_value_texts(const std::vector<ReadingInput>& inputs) {
    std::vector<std::string> texts;
    texts.reserve(inputs.size());
    for (const ReadingInput& input : inputs) {
        std::string text = input.name + " = " + trim_point_zero(input.value_text);
        if (!input.unit_text.empty()) text += " " + input.unit_text;
        texts.push_back(std::move(text));
    }
    return texts;
}

void reading_header(DesktopApp& app, const Palette& palette, const std::string& question, FrameRecord& record,
                    const QuestionReading& reading, bool same_capability, const OpenPage& page) {
    // Tightens the line spacing for all the rows. The matching pop is at the end, so a return
    // added in between would leave the style stack unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4));
    const float available = ImGui::GetContentRegionAvail().x;
    question_row(palette, question, record);
    read_as_row(palette, reading, same_capability, page);

    // An ambiguous reading shows its message even beside an answer; other outcomes show it only
    // when there is no answer.
    if (same_capability && (reading.outcome == "AMBIGUOUS" || !reading.has_answer) && !reading.message.empty()) {
        // The open page may already show the same message for its unsolved answer. Both are
        // trimmed first, so a trailing line break does not make it appear twice.
        const bool shown_already =
            page.answer && !page.answer->solved && trimmed(page.answer->message) == trimmed(reading.message);
        if (!shown_already) wrapped_label(reading.message, FontFamily::proportional, kBodySize, palette.bad);
    }

    const std::string_view model_id = page.page.model;
    const std::vector<const SearchHit*> others = other_readings(reading, model_id, page.key);
    if (!others.empty()) {
        std::vector<std::string> labels;
        float estimate = 0;
        for (const SearchHit* hit : others) {
            // The model's name is added only for a hit from another model, where the title alone
            // would not tell where it leads.
            labels.push_back(hit->model_id == model_id ? hit->title : hit->title + " · " + hit->model_name);
            // Guesses 7 per character and 34 per chip, counting characters and not bytes. Two
            // labels of 20 characters make 2 * 174 = 348; with 120 set aside for the caption, the
            // chips need a row of at least 468.
            estimate += 7.0f * static_cast<float>(utf8_length(labels.back())) + 34.0f;
        }
        other_readings_row(app, palette, labels, estimate, available - 120.0f, record);
    }
    ImGui::PopStyleVar();
}

NoticeChoice not_read_notice(DesktopApp& app, const Palette& palette, const std::string& question,
                             const std::string& message, const std::vector<SearchHit>& closest) {
    NoticeChoice choice;
    const float row_width = ImGui::GetContentRegionAvail().x;
    label("This question was not read", FontFamily::bold, 15, palette.bad);
    ImGui::SameLine(std::max(0.0f, row_width - 22.0f));
    if (close_mark("##close_notice", palette.text_weak)) choice.closed = true;
    if (slanted_line(question, palette.text_weak, kBodySize, ImGui::GetContentRegionAvail().x,
                     ImGui::GetTextLineHeight()))
        item_tooltip(question);
    wrapped_label(message, FontFamily::proportional, kBodySize, palette.text);
    // Past this point the list has a first element, which the closing hint relies on.
    if (closest.empty()) return choice;

    add_space(2);
    const Rect clip = window_clip();
    // The right edge is fixed while the cursor is at the line's start, and every chip is tested
    // against it.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    centred_label("Closest capabilities:", FontFamily::proportional, 12.5f, palette.text_weak, top, 28);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
    const auto open_page = app.view.kind == View::Kind::capability ? app.view.page : nullptr;
    ImGui::PushID("closest");
    for (std::size_t i = 0; i < closest.size(); ++i) {
        const SearchHit& hit = closest[i];
        // The row wraps: a chip that would pass the right edge starts a new line.
        float chip_width = 0;
        {
            TextFont font(FontFamily::proportional, 13);
            // The title's width plus the padding on both sides: a title 80 wide with a padding of
            // 8 counts as 96.
            chip_width = ImGui::CalcTextSize(hit.title.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
        }
        // SameLine moves the cursor behind the previous chip, and only there can the test below
        // tell whether this one fits. NewLine then takes the step back.
        if (i > 0) ImGui::SameLine();
        if (ImGui::GetCursorScreenPos().x + chip_width > right) ImGui::NewLine();
        // Model and key are compared together, as a key alone need not be unique across models.
        const bool selected = open_page && open_page->page.model == hit.model_id && open_page->key == hit.key;
        ImGui::PushID(static_cast<int>(i));
        if (chip_button(palette, hit.title.c_str(), selected, app.shell)) choice.chosen = i + 1;
        ImGui::PopID();
        record_region(app.window_state, "closest:" + std::to_string(i + 1), item_rect(), clip);
    }
    ImGui::PopID();
    // A question outside the model opens no page.
    if (open_page && open_page->page.model == closest.front().model_id && open_page->key == closest.front().key)
        label("The first one is open below with its worked example: edit the inputs, the answer follows.",
              FontFamily::proportional, 12, palette.text_faint);
    return choice;
}

}  // namespace kestro
