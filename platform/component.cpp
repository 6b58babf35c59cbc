/*
 * Sets Owner at construction; the constructor body registers nothing with it.
 */
#include "platform/component.h"

TComponent::TComponent(TComponent *AOwner) : Owner(AOwner) {}
