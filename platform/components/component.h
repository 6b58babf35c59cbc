// The base of every component model: ownership, names and plain function
// fields for events. Models hold state and raise their events synchronously;
// a view (only the window has them) mirrors a model after each event.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler; it receives the component that raised the event.
using TNotifyEvent = std::function<void(TObject *Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent *AOwner);
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  // Creates a component owned by this one, in creation order.
  template <class T>
  T *Create(const std::string &name) {
    auto owned = std::make_unique<T>(this);
    T *component = owned.get();
    component->Name = name;
    Components.push_back(std::move(owned));
    return component;
  }

  std::string Name;
  TComponent *Owner = nullptr;
  std::vector<std::unique_ptr<TComponent>> Components;
};

// A component that occupies a rectangle of its form's client area.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;
  void SetBounds(int left, int top, int width, int height) { Left = left, Top = top, Width = width, Height = height; }

  int Left = 0, Top = 0, Width = 0, Height = 0;
  int TabOrder = -1;  // -1: not a tab stop
  bool Visible = true;
  // Bumped by every change a view has to show.
  unsigned Revision = 0;
};
