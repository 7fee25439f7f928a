/*
 * Pairs element kinds with the functions that record their drawing, so that a painter can draw an
 * element without knowing its type. A caller looks up the row by kind, then uses its record
 * function and, where set, its watch function.
 */
#include "platform/draw/element_kinds.h"

namespace keldrim {

// Each recorder lives in its own record_<kind>.cpp.
void RecordImage(const Element& e, const PaintFrame& f, Recorder& out);
void RecordButton(const Element& e, const PaintFrame& f, Recorder& out);
void RecordLabel(const Element& e, const PaintFrame& f, Recorder& out);
std::uint64_t WatchLabel(const Element& e);
void RecordSlider(const Element& e, const PaintFrame& f, Recorder& out);
void RecordScrollBar(const Element& e, const PaintFrame& f, Recorder& out);
void RecordTextInput(const Element& e, const PaintFrame& f, Recorder& out);
std::uint64_t WatchTextInput(const Element& e);
void RecordDropdown(const Element& e, const PaintFrame& f, Recorder& out);
void RecordWaveform(const Element& e, const PaintFrame& f, Recorder& out);
void RecordSpectrogram(const Element& e, const PaintFrame& f, Recorder& out);

namespace {

// Kinds may share a recorder, as the two image kinds do. A row with two entries leaves `watch` at
// its null default.
constexpr ElementKindRow kRows[] = {
    {ElementKind::Image, RecordImage},
    {ElementKind::FillImage, RecordImage},
    {ElementKind::Button, RecordButton},
    {ElementKind::Label, RecordLabel, WatchLabel},
    {ElementKind::Slider, RecordSlider},
    {ElementKind::ScrollBar, RecordScrollBar},
    {ElementKind::TextInput, RecordTextInput, WatchTextInput},
    {ElementKind::Dropdown, RecordDropdown},
    {ElementKind::Waveform, RecordWaveform},
    {ElementKind::Spectrogram, RecordSpectrogram},
};

}  // namespace

// Scans in table order, so a second row for the same kind would not be reached. The rows are
// static, so the pointer stays valid.
const ElementKindRow* FindElementKind(ElementKind kind) {
  for (const ElementKindRow& row : kRows)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace keldrim
