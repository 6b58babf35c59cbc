/*
 * Stores the owner pointer; listing in Components is left to Create.
 */
#include "platform/components/component.h"

TComponent::TComponent(TComponent *AOwner) : Owner(AOwner) {}
