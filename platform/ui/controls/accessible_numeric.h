// What assistive technology sees of a numeric control: a spin box whose value is the number
// and whose text is the field as shown, edited only where the operator could type.
#pragma once

class NumericBase;
class QAccessibleInterface;

namespace ui {

// The accessible interface of `numeric`, made for the controls' accessible factory.
QAccessibleInterface* NewNumericAccessible(NumericBase* numeric);

}  // namespace ui
