#pragma once

// Lets component streams carry data sets: a data set's persistent fields are
// written after its properties as child records and join it again when read;
// its Active property is held back until the whole record (fields included)
// is read, as a data set cannot open before its fields exist.

namespace qz {

class ClassRegistry;

// Adds the data-set hooks and the field classes (TStringField ... TGraphicField,
// and TWideStringField, TFixedCharField, TVarBytesField, TMemoField kinds).
// Safe to call more than once.
void registerDataSetClasses(ClassRegistry &registry);

} // namespace qz
