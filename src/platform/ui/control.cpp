/*
 * Keeps the tree of controls under a form, the properties of each control, and the shared picture
 * that can stand in for its run-time children. A control enters its parent's list and the form's
 * register when constructed and leaves both when destroyed. Property writes pass through a change
 * count that the session watches. Showing or dropping a picture is reported to the form, except
 * when a new child displaces it, since registering that child already tells the form.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/form.h"
#include "platform/ui/picture.h"

namespace quorvel::ui {

// The picture is const and shared, while the tap belongs to this control alone, so sessions
// showing the same picture still handle their own taps.
struct Control::Shown {
    std::shared_ptr<const Picture> picture;
    std::function<void(const std::string&)> tap;
};

// A control without a parent is a root: it registers nowhere and keeps serial 0. The form receives
// the pointer while only the Control part is constructed, so registration can't use anything of
// the derived class.
Control::Control(Control* parent, std::string name, std::string kind)
    : parent_(parent), name_(std::move(name)), kind_(std::move(kind)) {
    if (parent_) {
        parent_->shown_.reset();  // a child of its own in place of the picture's (the form counts it below)
        parent_->children_.push_back(this);
        Form& f = form();
        serial_ = f.nextSerial();
        f.registerControl(this);
    }
}

Control::~Control() {
    // Run-time children go first, newest first, while this control still exists as their parent.
    freeOwnedChildren();
    // Children that are not owned here can outlive this control. With a null parent their
    // destructors skip the unregistering and detaching, which would otherwise reach into a
    // destroyed object.
    for (Control* c : children_) c->parent_ = nullptr;
    if (parent_) {
        form().unregisterControl(this);
        parent_->detachChild(this);
    }
}

void Control::detachChild(Control* c) {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

void Control::freeOwnedChildren() {
    while (!owned_.empty()) owned_.pop_back();
    if (shown_) {
        // Dropped before the form is told, so that picture() is already null during that call.
        shown_.reset();
        form().pictureChanged();
    }
}

void Control::showPicture(std::shared_ptr<const Picture> picture,
                          std::function<void(const std::string&)> tap) {
    // The same picture object again only changes the tap; the form is not notified.
    if (picture && picture == this->picture()) {
        shown_->tap = std::move(tap);
        return;
    }
    // What the picture wrote for browsers names its form and box: it is shown only where it was drawn.
    if (picture && (picture->form() != form().name() || picture->box() != name()))
        throw std::logic_error("a picture of " + picture->form() + "." + picture->box() + " shown in " +
                               form().name() + "." + name());
    // Comes after the check, so a refused picture leaves the old content in place. A null picture
    // also gets here and simply empties the control.
    freeOwnedChildren();
    if (!picture) return;
    shown_ = std::make_unique<Shown>(Shown{std::move(picture), std::move(tap)});
    form().pictureChanged();
}

bool Control::replacePicture(const std::shared_ptr<const Picture>& before,
                             std::shared_ptr<const Picture> after) {
    // Compares the picture objects, not their contents: an equal picture drawn separately does not
    // match.
    if (!shown_ || !before || shown_->picture != before) return false;
    // Copied rather than moved: if showPicture throws because `after` belongs to another control,
    // the picture still shown keeps its tap.
    auto tap = shown_->tap;
    showPicture(std::move(after), std::move(tap));
    return true;
}

std::shared_ptr<const Picture> Control::picture() const {
    return shown_ ? shown_->picture : nullptr;
}

// A flag that is missing or not a boolean counts as true; only an explicit false refuses the tap.
bool Control::pictureTakesTap(std::string_view name) const {
    const json::object* tile = shown_ ? shown_->picture->tile(name) : nullptr;
    if (!tile || !shown_->tap) return false;
    for (const char* flag : {"visible", "enabled"})
        if (auto it = tile->find(flag); it != tile->end() && it->value().is_bool() && !it->value().as_bool())
            return false;
    return true;
}

void Control::tapPicture(const std::string& name) const {
    // A copy: the tap may take this picture away (a map drawn again while its handler waits).
    if (shown_ && shown_->tap) {
        auto tap = shown_->tap;
        tap(name);
    }
}

// Climbs to the root and casts it without a check, so the topmost ancestor must be a Form.
Form& Control::form() {
    Control* c = this;
    while (c->parent_) c = c->parent_;
    return static_cast<Form&>(*c);
}

const Form& Control::form() const {
    return const_cast<Control*>(this)->form();
}

bool Control::visible() const {
    return boolProp("visible", true);
}
bool Control::enabled() const {
    return boolProp("enabled", true);
}

bool Control::interactive() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible() || !c->enabled()) return false;
    return true;
}

void Control::setAlign(Align a) {
    // Indexed by the enum's value, so the order must follow Align: Align::client is 3 and gives
    // "client".
    static const char* names[] = {"none", "top", "bottom", "client"};
    set("align", names[static_cast<int>(a)]);
}

void Control::setBounds(int l, int t, int w, int h) {
    set("left", l);
    set("top", t);
    set("width", w);
    set("height", h);
}

// Counts every call, even one that writes the value already there.
void Control::set(std::string_view key, json::value v) {
    props_[key] = std::move(v);
    ++version_;
}

int Control::intProp(std::string_view key) const {
    auto it = props_.find(key);
    if (it == props_.end() || !it->value().is_int64()) return 0;
    return static_cast<int>(it->value().as_int64());
}

std::string Control::stringProp(std::string_view key) const {
    auto it = props_.find(key);
    if (it == props_.end() || !it->value().is_string()) return {};
    return std::string(it->value().as_string());
}

// A value of another type also gives dflt: a stored 0 or "false" reads as true when dflt is true.
bool Control::boolProp(std::string_view key, bool dflt) const {
    auto it = props_.find(key);
    if (it == props_.end() || !it->value().is_bool()) return dflt;
    return it->value().as_bool();
}

}  // namespace quorvel::ui
