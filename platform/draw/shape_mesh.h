#pragma once
// Triangle meshes of the element shapes, anti-aliased by a feathered edge: the shape's
// edge vertices are moved half a feather inwards at full colour and a second ring half a
// feather outwards at zero alpha. Coordinates are an element's local space (origin at
// its lower-left corner, y up, canvas units); the painter maps them to pixels.
#include <vector>

#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/runtime/geometry.h"

namespace keldrim {

struct MeshVertex {
  Vec2 pos;
  Color color;
};

// A list of triangles, three vertices each.
using Mesh = std::vector<MeshVertex>;

struct ShapeSpec {
  Shape shape = Shape::Rect;
  float w = 0, h = 0;
  float cornerRadius = 0;
  float ringThickness = 0;  // 0: a tenth of the smaller side
  float feather = 1;        // width of the soft edge, local units (one output pixel)
  int segments = 64;        // vertices of a full circle
};

// Vertices of a full circle that keep the polygon's edges near `pixelsPerSegment` long.
int CircleSegments(float radiusPixels);

// The shape's filled area.
void AppendShape(const ShapeSpec& spec, Color color, Mesh& out);
// A band of `width` inside the shape's edge(s).
void AppendOutline(const ShapeSpec& spec, Color color, float width, Mesh& out);

// Keeps the part of `mesh` where dot(n, p) <= d.
Mesh ClipHalfPlane(const Mesh& mesh, Vec2 n, float d);

// Where a fill image is drawn: a union of regions, each the intersection of half-planes
// dot(n, p) <= d. None for an empty fill; one without planes for a full one.
struct HalfPlane {
  Vec2 n;
  float d = 0;
};
struct FillRegion {
  std::vector<HalfPlane> planes;
};
std::vector<FillRegion> FillRegions(float w, float h, FillMethod method, float amount,
                                    float startAngle, bool clockwise);

// Keeps the filled part of a fill image's mesh (amount already clamped to 0..1).
Mesh ClipToFill(const Mesh& mesh, float w, float h, FillMethod method, float amount,
                float startAngle, bool clockwise);

// A shape split for a renderer that fills spans itself: the single-coloured inside as
// convex polygons (counter-clockwise) and the soft edge as triangles. Rings are all edge.
struct ShapeParts {
  std::vector<std::vector<Vec2>> interiors;
  Mesh edges;
};
void AppendShapeParts(const ShapeSpec& spec, Color color, ShapeParts& out);
void ClipPartsToFill(ShapeParts& parts, float w, float h, FillMethod method, float amount,
                     float startAngle, bool clockwise);
std::vector<Vec2> ClipPolygon(const std::vector<Vec2>& poly, Vec2 n, float d);
// The interiors as horizontal slices of triangles.
void SliceInteriors(const ShapeParts& parts, Color color, Mesh& out);

}  // namespace keldrim
