#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/html.h"
#include "platform/ui/control.h"
#include "platform/ui/protocol.h"

namespace quorvel::ui {

using Handler = std::function<void()>;

// A button: HTML caption (icons are Font Awesome elements), badge, style class.
class Button : public Control {
  public:
    Button(Control* parent, std::string name) : Control(parent, std::move(name), "button") {}
    void setCaption(const Html& h) { set("caption", json::string(h.markup)); }
    Html caption() const { return Html{stringProp("caption")}; }
    void setBadge(std::string_view text) { set("badge", json::string(text)); }
    std::string badge() const { return stringProp("badge"); }
    // "action" (wide block button) or "round".
    void setUi(std::string_view ui) { set("ui", json::string(ui)); }
    Handler onClick;

    bool takesEvent(std::string_view e) const override { return e == wire::ev::click && onClick != nullptr; }
    void handleEvent(const Event&) override;
};

// A line of plain text.
class Label : public Control {
  public:
    Label(Control* parent, std::string name) : Control(parent, std::move(name), "label") {}
    void setCaption(std::string_view text) { set("text", json::string(text)); }
    std::string caption() const { return stringProp("text"); }
    void setTextAlign(std::string_view a) { set("textAlign", json::string(a)); }
    void setFontColor(std::string_view css) { set("fontColor", json::string(css)); }
};

// A one-line text input. "change" fires as the text changes, "exit" when the input loses focus.
class Edit : public Control {
  public:
    Edit(Control* parent, std::string name, std::string kind = "edit")
        : Control(parent, std::move(name), std::move(kind)) {}
    void setText(std::string_view t) { set("text", json::string(t)); }
    std::string text() const { return stringProp("text"); }
    void clear() { setText(""); }
    void setMaxLength(int n) { set("maxLength", n); }
    void setPlaceholder(std::string_view p) { set("placeholder", json::string(p)); }
    void setReadOnly(bool r) { set("readOnly", r); }
    void setFontSize(int px) { set("fontSize", px); }
    // The phone's keypad for this input: "numeric", "decimal"; empty for letters.
    void setInputMode(std::string_view mode) { set("inputMode", json::string(mode)); }
    Handler onChange;
    Handler onExit;

    bool takesEvent(std::string_view e) const override {
        return (e == wire::ev::change && onChange) || (e == wire::ev::exit && onExit);
    }
    void handleEvent(const Event& ev) override;
    bool takesValue() const override { return !boolProp("readOnly", false); }
    void applyValue(const std::string& v) override { setText(v); }
};

// A number input; the text is kept as typed and read by the screen.
class NumberEdit : public Edit {
  public:
    NumberEdit(Control* parent, std::string name) : Edit(parent, std::move(name), "number") {}
    void setLimits(long long min, long long max) {
        set("min", min);
        set("max", max);
    }
};

// A multi-line text.
class Memo : public Control {
  public:
    Memo(Control* parent, std::string name) : Control(parent, std::move(name), "memo") {}
    void setText(std::string_view t) { set("text", json::string(t)); }
    std::string text() const { return stringProp("text"); }
    void clear() { setText(""); }
    void addLine(std::string_view line);
    std::vector<std::string> lines() const;
    void setReadOnly(bool r) { set("readOnly", r); }
    // The browser stops typing at n characters.
    void setMaxLength(int n) { set("maxLength", n); }
    bool takesValue() const override { return !boolProp("readOnly", false); }
    void applyValue(const std::string& v) override { setText(v); }
};

// A container: panel, container panel or scroll box.
class Panel : public Control {
  public:
    Panel(Control* parent, std::string name, std::string kind = "panel")
        : Control(parent, std::move(name), std::move(kind)) {}
    void setBorder(bool b) { set("border", b); }
    // "column" (children stacked), "center" (centred, wrapping), "float" (left to right),
    // "grid" (setColumns columns, children placed with setGridCell), "tiles" (children in the
    // order added, in rows of equal cells that fill the width: five on a phone, more on a wider
    // screen; their own bounds are left aside).
    void setLayout(std::string_view l) { set("layout", json::string(l)); }
    void setColumns(int n) { set("columns", n); }
};

class ScrollBox : public Panel {
  public:
    ScrollBox(Control* parent, std::string name) : Panel(parent, std::move(name), "scrollbox") {}
};

// A list whose items are HTML. A tap selects the item and fires onClick; a double tap fires
// onDblClick with the item selected. Each clear() starts a new version of the list, and a tap
// counts only on the version it was made on. A tap on an element of the item that carries
// data-acao="word" (a button drawn in the item) tells that word in acao(); any other tap leaves
// it empty.
class ListBox : public Control {
  public:
    ListBox(Control* parent, std::string name) : Control(parent, std::move(name), "list") {}
    void clear();
    // `key` names what the item shows (a table's line), when it has a name that lasts across
    // rebuilds: a tap made on the list as it was a moment ago then goes to the same thing wherever
    // it stands now, instead of being dropped.
    void add(const Html& item, std::string key = {});
    std::size_t count() const;
    int itemIndex() const { return itemIndex_; }
    // The selected item's HTML; empty when none is selected.
    std::string selectedText() const;
    // The data-acao word of the element tapped in the item; empty for a tap elsewhere.
    const std::string& acao() const { return acao_; }
    Handler onClick;
    Handler onDblClick;

    bool takesEvent(std::string_view e) const override {
        return (e == wire::ev::click && onClick) || (e == wire::ev::dblclick && onDblClick);
    }
    void handleEvent(const Event& ev) override;

  private:
    int itemIndex_ = -1;
    std::string acao_;
    // Counts the rebuilds; a tap carries the version it was made on.
    std::int64_t version_ = 0;
    // The items' keys of this version and of the few before it (a tap is on its way for a moment).
    static constexpr std::size_t kKeptVersions = 4;
    std::vector<std::string> keys_;
    std::map<std::int64_t, std::vector<std::string>> earlier_;
    // The index, in the list as it is now, of what index `index` of version `seen` showed.
    std::optional<std::size_t> sameItem(std::int64_t seen, std::size_t index) const;
};

// A frame showing an HTML page set by the server. The page sends named events with named text
// parameters through top.ajaxRequest(top.<form>.<frame>, 'Name', ['p=v', ...]).
class UrlFrame : public Control {
  public:
    UrlFrame(Control* parent, std::string name) : Control(parent, std::move(name), "urlframe") {}
    void setHtml(const Html& h) { set("html", json::string(h.markup)); }
    Html html() const { return Html{stringProp("html")}; }
    std::function<void(const std::string& eventName, const std::map<std::string, std::string>& params)>
        onAjax;

    bool takesEvent(std::string_view e) const override { return e == wire::ev::ajax && onAjax != nullptr; }
    void handleEvent(const Event& ev) override;
};

// A timer of the form; its ticks come from the browser as events of the session.
class Timer : public Control {
  public:
    Timer(Control* parent, std::string name) : Control(parent, std::move(name), "timer") {
        setEnabled(false);
    }
    void setInterval(int ms) { set("interval", ms); }
    Handler onTimer;
    bool takesEvent(std::string_view e) const override { return e == wire::ev::timer && onTimer != nullptr; }
    void handleEvent(const Event&) override;
};

}  // namespace quorvel::ui
