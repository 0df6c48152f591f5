#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/ui/event.h"

namespace quorvel::ui {

class Form;
class Session;
class Picture;

enum class Align { none, top, bottom, client };

// A control of a form as the browser sees it: a name unique within its form, a kind and a set of
// properties. The server keeps the properties; the session sends the browser only what changed.
// Controls declared as members of a form live as long as the form; controls created at run time
// with add<T>() belong to their parent.
class Control {
  public:
    Control(Control* parent, std::string name, std::string kind);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    const std::string& kind() const { return kind_; }
    Control* parent() const { return parent_; }
    const std::vector<Control*>& children() const { return children_; }
    Form& form();
    const Form& form() const;

    bool visible() const;
    void setVisible(bool v) { set("visible", v); }
    bool enabled() const;
    void setEnabled(bool v) { set("enabled", v); }
    // Visible and enabled, and so are all its parents: the only state in which it takes events.
    bool interactive() const;

    void setAlign(Align a);
    void setBounds(int left, int top, int width, int height);
    void setLeft(int v) { set("left", v); }
    void setTop(int v) { set("top", v); }
    void setWidth(int v) { set("width", v); }
    void setHeight(int v) { set("height", v); }
    void setSize(int width, int height) {
        set("width", width);
        set("height", height);
    }
    int left() const { return intProp("left"); }
    int top() const { return intProp("top"); }
    int width() const { return intProp("width"); }
    int height() const { return intProp("height"); }
    // Cell of a grid-laid parent, counted from 1.
    void setGridCell(int row, int column) {
        set("gridRow", row);
        set("gridColumn", column);
    }
    // A style class of the server module, added when the control is painted (BotaoVerde, ...).
    void setStyleClass(std::string_view cls) { set("styleClass", json::string(cls)); }
    void setColor(std::string_view css) { set("color", json::string(css)); }
    // Screen mask: this text covers the control while a handler it started runs.
    void setMask(std::string_view text) { set("mask", json::string(text)); }

    // A control created at run time and owned by this one.
    template <class T, class... A>
    T& add(std::string name, A&&... args) {
        auto c = std::make_unique<T>(this, std::move(name), std::forward<A>(args)...);
        T& ref = *c;
        owned_.push_back(std::move(c));
        return ref;
    }
    // Frees the run-time controls inside this one, from the last to the first (and the picture it
    // shows).
    void freeOwnedChildren();

    // Shows the buttons of `picture` as this control's children, in place of its run-time ones
    // (freed): they are not made here but held once for every session that shows the same
    // picture. A tap on one calls `tap` with its name. Adding a child, or freeing the run-time
    // ones, takes the picture away. The picture must have been drawn in a control of this name in
    // a form of this name (std::logic_error otherwise).
    void showPicture(std::shared_ptr<const Picture> picture, std::function<void(const std::string&)> tap);
    // Shows `after` in place of `before`, with the same tap; false (nothing done) when `before` is
    // not the picture shown.
    bool replacePicture(const std::shared_ptr<const Picture>& before, std::shared_ptr<const Picture> after);
    // The picture shown; null when none.
    std::shared_ptr<const Picture> picture() const;
    // Whether the picture has a button `name` that is visible and enabled (this control being
    // interactive is the caller's to check).
    bool pictureTakesTap(std::string_view name) const;
    void tapPicture(const std::string& name) const;

    const json::object& props() const { return props_; }
    // Takes over the properties of a control drawn elsewhere (a picture shared between sessions).
    void assignProps(const json::object& props) {
        props_ = props;
        ++version_;
    }
    // Counts the changes of the properties: the session compares them with what the browser has
    // only after one.
    std::uint64_t version() const { return version_; }
    // Tells this control from an earlier one of the same name in its form.
    std::uint64_t serial() const { return serial_; }

    // Events this kind of control takes; the session checks this before dispatching.
    virtual bool takesEvent(std::string_view event) const { return false; }
    virtual void handleEvent(const Event& ev) {}
    // A text the browser reports for an input; only inputs take them.
    virtual bool takesValue() const { return false; }
    virtual void applyValue(const std::string& value) {}

  protected:
    void set(std::string_view key, json::value v);
    json::value& mutableProp(std::string_view key) {
        ++version_;
        return props_[key];
    }
    int intProp(std::string_view key) const;
    std::string stringProp(std::string_view key) const;
    bool boolProp(std::string_view key, bool dflt) const;

  private:
    friend class Form;
    void detachChild(Control* c);

    Control* parent_;
    std::string name_;
    std::string kind_;
    json::object props_;
    std::vector<Control*> children_;
    std::vector<std::unique_ptr<Control>> owned_;
    struct Shown;
    std::unique_ptr<Shown> shown_;  // the picture shown, with its tap
    std::uint64_t serial_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace quorvel::ui
