// The menu bar and its commands.
#pragma once

#include "platform/components/component.h"

class TMenuItem : public TComponent {
 public:
  using TComponent::TComponent;
  // Runs the command, as picking it in the menu bar does.
  void Click() {
    if (OnClick) OnClick(this);
  }

  std::string Caption;  // "&" marks the Alt letter
  TNotifyEvent OnClick;
};

class TMainMenu : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TMenuItem *> Items;  // left to right
};
