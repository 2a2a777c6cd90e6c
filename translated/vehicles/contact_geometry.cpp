// The geometric tests of the collision code: a sphere against a face's
// plane, inside its triangle, across its edges and at its first vertex, and a
// sphere against a sphere. Faces are StructureRecords in quarter units with
// 64-bit plane products; distances, roots and quotients are single precision
// and round to nearest, ties to even, as the guest's conversions do.
//
// A face whose normal has length 0 (three vertices in a line) is never
// touched, and an edge of length 0 is never cut: both would divide by zero
// and convert the NaN to an integer.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/face_plane.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace SR = StructureRecord;

int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrap_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

using Plane = FacePlane;

Plane plane_of(const uint8_t* rdram, uint32_t face) { return face_plane(rdram, face); }

struct Vertex {
    int32_t x, y, z;
};

Vertex vertex_of(const uint8_t* rdram, uint32_t face, uint32_t v) {
    const uint32_t at = SR::vertex(face, v);
    return {read_s32(rdram, at), read_s32(rdram, at + 4), read_s32(rdram, at + 8)};
}

Sphere sphere_in(const GuestCpuContext* ctx) {
    return {ctx->s32(reg::t3), ctx->s32(reg::t4), ctx->s32(reg::t5), ctx->s32(reg::t6)};
}

// One edge against the sphere: the roots of |P + r (Q - P) - centre| = radius.
struct EdgeRoots {
    bool cut;
    int64_t qa, qb, qc, disc;
};

EdgeRoots edge_roots(Vertex p, Vertex q, const Sphere& s) {
    const int64_t dx = sub32(q.x, p.x), dy = sub32(q.y, p.y), dz = sub32(q.z, p.z);
    const int64_t fx = sub32(p.x, s.x), fy = sub32(p.y, s.y), fz = sub32(p.z, s.z);
    const int64_t qa = wrap_add(wrap_add(wrap_mul(dx, dx), wrap_mul(dy, dy)), wrap_mul(dz, dz));
    const int64_t qb = wrap_mul(2, wrap_add(wrap_add(wrap_mul(fx, dx), wrap_mul(fy, dy)), wrap_mul(fz, dz)));
    const int64_t qc = wrap_sub(wrap_add(wrap_add(wrap_mul(fx, fx), wrap_mul(fy, fy)), wrap_mul(fz, fz)),
                                wrap_mul(s.r, s.r));
    const int64_t disc = wrap_sub(wrap_mul(qb, qb), wrap_mul(wrap_mul(4, qa), qc));
    EdgeRoots roots{false, qa, qb, qc, disc};
    if (disc < 0 || qa == 0) return roots;
    const float root = std::sqrt(static_cast<float>(disc));
    const float twice_qa = static_cast<float>(wrap_mul(2, qa));
    const float r1 = (-static_cast<float>(qb) + root) / twice_qa;
    if (r1 >= 0.0f && r1 <= 1.0f) {
        roots.cut = true;
        return roots;
    }
    const float r2 = (-static_cast<float>(qb) - root) / twice_qa;
    roots.cut = r2 >= 0.0f && r2 <= 1.0f;
    return roots;
}

// cross(X) against the edge S -> E in the projection plane.
float edge_cross(float xu, float xv, int32_t su, int32_t sv, int32_t eu, int32_t ev) {
    return (xu - static_cast<float>(su)) * static_cast<float>(sub32(ev, sv)) -
           (xv - static_cast<float>(sv)) * static_cast<float>(sub32(eu, su));
}

struct InsideResult {
    bool inside;
    int edge;  // the edge that decided, 3 when all passed
    float cross_p, cross_m;
};

InsideResult inside_result(const Projected& t) {
    const float mu = (static_cast<float>(t.cu) + static_cast<float>(add32(t.au, t.bu)) / 2.0f) / 2.0f;
    const float mv = (static_cast<float>(t.cv) + static_cast<float>(add32(t.av, t.bv)) / 2.0f) / 2.0f;
    const int32_t edges[3][4] = {{t.au, t.av, t.bu, t.bv}, {t.au, t.av, t.cu, t.cv}, {t.bu, t.bv, t.cu, t.cv}};
    InsideResult result{true, 3, 0.0f, 0.0f};
    for (int e = 0; e < 3; ++e) {
        const int32_t* edge = edges[e];
        const float cp = edge_cross(static_cast<float>(t.pu), static_cast<float>(t.pv), edge[0], edge[1], edge[2],
                                    edge[3]);
        const float cm = edge_cross(mu, mv, edge[0], edge[1], edge[2], edge[3]);
        result.cross_p = cp;
        result.cross_m = cm;
        if (cp == 0.0f) continue;
        if ((cp < 0.0f && cm >= 0.0f) || (cp > 0.0f && cm <= 0.0f)) {
            result.inside = false;
            result.edge = e;
            return result;
        }
    }
    return result;
}

struct VertexDistance {
    int32_t dx, dy, dz;
    int64_t sum;
    int32_t distance;
};

VertexDistance vertex_distance(const uint8_t* rdram, uint32_t face, const Sphere& s) {
    const Vertex a = vertex_of(rdram, face, 0);
    VertexDistance v{sub32(a.x, s.x), sub32(a.y, s.y), sub32(a.z, s.z), 0, 0};
    v.sum = wrap_add(wrap_add(wrap_mul(v.dx, v.dx), wrap_mul(v.dy, v.dy)), wrap_mul(v.dz, v.dz));
    v.distance = round_w(std::sqrt(static_cast<float>(v.sum)));
    return v;
}

}  // namespace

bool on_origin_side(const uint8_t* rdram, uint32_t face, int32_t x, int32_t y, int32_t z) {
    const Plane p = plane_of(rdram, face);
    const int64_t s = wrap_add(plane_dot(p, x, y, z), p.d);
    return (p.d > 0 && s > 0) || (p.d <= 0 && s < 0);
}

bool query_on_origin_side(const uint8_t* rdram, uint32_t face) {
    const uint32_t q = CollisionQuery::kInstance;
    return on_origin_side(rdram, face, read_s32(rdram, q + CollisionQuery::kX) >> 2,
                          read_s32(rdram, q + CollisionQuery::kY) >> 2, read_s32(rdram, q + CollisionQuery::kZ) >> 2);
}

namespace {
bool degenerate(float length, float squared) {
    return !(length > 0.0f) || !(squared > 0.0f) || !std::isfinite(length) || !std::isfinite(squared);
}
}  // namespace

bool degenerate_face(const uint8_t* rdram, uint32_t face) {
    return degenerate(read_f32(rdram, face + SR::kNormalLength), read_f32(rdram, face + SR::kNormalLengthSquared));
}

FootPoint plane_test(uint8_t* rdram, uint32_t face, const Sphere& sphere) {
    FootPoint foot{false, 0, 0, 0, 0};
    const Plane p = plane_of(rdram, face);
    if (degenerate(p.length, p.length_squared)) return foot;
    const int64_t dot = plane_dot(p, sphere.x, sphere.y, sphere.z);
    const int64_t s = wrap_add(dot, p.d);
    const int64_t distance = round_w(static_cast<float>(s) / p.length);
    foot.distance = static_cast<int32_t>(std::min<int64_t>(distance < 0 ? -distance : distance, INT32_MAX));
    if (sphere.r < foot.distance) return foot;
    const float k = static_cast<float>(wrap_sub(wrap_sub(0, dot), p.d)) / p.length_squared;
    foot.reached = true;
    foot.x = add32(sphere.x, round_w(static_cast<float>(p.nx) * k));
    foot.y = add32(sphere.y, round_w(static_cast<float>(p.ny) * k));
    foot.z = add32(sphere.z, round_w(static_cast<float>(p.nz) * k));
    const uint32_t q = CollisionQuery::kInstance;
    write_s32(rdram, q + CollisionQuery::kContactX, foot.x);
    write_s32(rdram, q + CollisionQuery::kContactY, foot.y);
    write_s32(rdram, q + CollisionQuery::kContactZ, foot.z);
    return foot;
}

Projected project(const uint8_t* rdram, uint32_t face, int32_t x, int32_t y, int32_t z) {
    const Vertex a = vertex_of(rdram, face, 0), b = vertex_of(rdram, face, 1), c = vertex_of(rdram, face, 2);
    switch (read_u8(rdram, face + SR::kDominantAxis)) {
        case 0: return {x, y, a.x, a.y, b.x, b.y, c.x, c.y};
        case 1: return {x, z, a.x, a.z, b.x, b.z, c.x, c.z};
        default: return {y, z, a.y, a.z, b.y, b.z, c.y, c.z};
    }
}

bool inside_triangle(const Projected& p) { return inside_result(p).inside; }

bool edge_cut(const uint8_t* rdram, uint32_t face, const Sphere& sphere) {
    const Vertex a = vertex_of(rdram, face, 0), b = vertex_of(rdram, face, 1), c = vertex_of(rdram, face, 2);
    return edge_roots(a, b, sphere).cut || edge_roots(a, c, sphere).cut || edge_roots(b, c, sphere).cut;
}

bool vertex_within(const uint8_t* rdram, uint32_t face, const Sphere& sphere) {
    return sphere.r >= vertex_distance(rdram, face, sphere).distance;
}

bool face_touched(uint8_t* rdram, uint32_t face, const Sphere& sphere) {
    if (surely_out_of_reach(plane_of(rdram, face), sphere)) return false;
    return face_touched_within_reach(rdram, face, sphere);
}

bool face_touched_within_reach(uint8_t* rdram, uint32_t face, const Sphere& sphere) {
    const FootPoint foot = plane_test(rdram, face, sphere);
    if (!foot.reached) return false;
    if (inside_triangle(project(rdram, face, foot.x, foot.y, foot.z))) return true;
    if (edge_cut(rdram, face, sphere)) return true;
    return vertex_within(rdram, face, sphere);
}

bool spheres_overlap(const Sphere& first, const Sphere& second) {
    const int64_t dx = sub32(second.x, first.x), dy = sub32(second.y, first.y), dz = sub32(second.z, first.z);
    const int64_t squared = wrap_add(wrap_add(wrap_mul(dx, dx), wrap_mul(dy, dy)), wrap_mul(dz, dz));
    return std::sqrt(static_cast<float>(squared)) < static_cast<float>(add32(first.r, second.r));
}

}  // namespace qv::vehicles

using qv::vehicles::Sphere;

// Plane test: s0 = face, t3..t6 = sphere. v0 = 1 when the sphere reaches the
// plane, with v1, a0, a1 = the foot (also in the query); at, v1, a0, s2 and
// f0, f2 change either way.
QV_GUEST_FUNCTION(0x8029C160, func_8029C160) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a1,
                                                       qv::reg::at, qv::reg::s2}) |
                                    qv::RegisterSet::fprs({0, 2}));
    const uint32_t face = ctx->u32(qv::reg::s0);
    const Sphere sphere{ctx->s32(qv::reg::t3), ctx->s32(qv::reg::t4), ctx->s32(qv::reg::t5), ctx->s32(qv::reg::t6)};
    const qv::vehicles::FootPoint foot = qv::vehicles::plane_test(rdram, face, sphere);
    ctx->set_u32(qv::reg::v0, foot.reached ? 1 : 0);
    ctx->set_u32(qv::reg::at, sphere.r < foot.distance ? 1 : 0);
    ctx->set_s32(qv::reg::s2, foot.distance);
    ctx->set_f32(0, static_cast<float>(foot.distance));
    ctx->set_f32(2, qv::read_f32(rdram, face + StructureRecord::kNormalLength));
    if (foot.reached) {
        ctx->set_s32(qv::reg::v1, foot.x);
        ctx->set_s32(qv::reg::a0, foot.y);
        ctx->set_s32(qv::reg::a1, foot.z);
    } else {
        ctx->set_s32(qv::reg::v1, sphere.r);
        ctx->set_s32(qv::reg::a0, qv::sub32(sphere.r, foot.distance));
    }
}

// Projection set-up: s0 = face, v1, a0, a1 = foot. t0, t1 = the foot's two
// coordinates, v0/v1, a0/a1, a2/a3 = vertex A's, B's and C's, by the face's
// projection byte.
QV_GUEST_FUNCTION(0x8029C0DC, func_8029C0DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::v0, qv::reg::v1,
                                                       qv::reg::a0, qv::reg::a1, qv::reg::a2, qv::reg::a3}));
    const qv::vehicles::Projected p = qv::vehicles::project(rdram, ctx->u32(qv::reg::s0), ctx->s32(qv::reg::v1),
                                                            ctx->s32(qv::reg::a0), ctx->s32(qv::reg::a1));
    ctx->set_s32(qv::reg::t0, p.pu);
    ctx->set_s32(qv::reg::t1, p.pv);
    ctx->set_s32(qv::reg::v0, p.au);
    ctx->set_s32(qv::reg::v1, p.av);
    ctx->set_s32(qv::reg::a0, p.bu);
    ctx->set_s32(qv::reg::a1, p.bv);
    ctx->set_s32(qv::reg::a2, p.cu);
    ctx->set_s32(qv::reg::a3, p.cv);
}

// Inside test over the projection set-up's registers: t7 = 1 inside (a point
// on an edge's line passes that edge). t2 = the edge that decided (3: none),
// at = the result; f0, f2 = the last pair of cross products.
QV_GUEST_FUNCTION(0x8029BF64, func_8029BF64) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t7, qv::reg::t2, qv::reg::at}) |
                                    qv::RegisterSet::fprs({0, 2}));
    const qv::vehicles::Projected p{ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1), ctx->s32(qv::reg::v0),
                                    ctx->s32(qv::reg::v1), ctx->s32(qv::reg::a0), ctx->s32(qv::reg::a1),
                                    ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3)};
    const qv::vehicles::InsideResult result = qv::vehicles::inside_result(p);
    ctx->set_u32(qv::reg::t7, result.inside ? 1 : 0);
    ctx->set_u32(qv::reg::at, result.inside ? 1 : 0);
    ctx->set_u32(qv::reg::t2, static_cast<uint32_t>(result.edge));
    ctx->set_f32(0, result.cross_p);
    ctx->set_f32(2, result.cross_m);
}

// Edge test: s0 = face, t3..t6 = sphere. t7 = 1 at the first edge the sphere
// cuts. The scratch registers hold the last edge's terms.
QV_GUEST_FUNCTION(0x8029BD0C, func_8029BD0C) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::t7, qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a1, qv::reg::a2,
                                    qv::reg::a3, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::s2, qv::reg::s3,
                                    qv::reg::s4, qv::reg::at}) |
                 qv::RegisterSet::fprs({0}));
    const uint32_t face = ctx->u32(qv::reg::s0);
    const Sphere sphere = qv::vehicles::sphere_in(ctx);
    const qv::vehicles::Vertex v[3] = {qv::vehicles::vertex_of(rdram, face, 0), qv::vehicles::vertex_of(rdram, face, 1),
                                       qv::vehicles::vertex_of(rdram, face, 2)};
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    qv::vehicles::EdgeRoots roots{};
    int edge = 0;
    for (; edge < 3; ++edge) {
        roots = qv::vehicles::edge_roots(v[edges[edge][0]], v[edges[edge][1]], sphere);
        if (roots.cut) break;
    }
    const int last = edge < 3 ? edge : 2;
    const qv::vehicles::Vertex p = v[edges[last][0]], q = v[edges[last][1]];
    ctx->set_u32(qv::reg::t7, roots.cut ? 1 : 0);
    ctx->set_u32(qv::reg::at, roots.cut ? 1 : 0);
    ctx->set_s32(qv::reg::v0, qv::sub32(q.x, p.x));
    ctx->set_s32(qv::reg::v1, qv::sub32(q.y, p.y));
    ctx->set_s32(qv::reg::a0, qv::sub32(q.z, p.z));
    ctx->set_s32(qv::reg::a1, qv::sub32(p.x, sphere.x));
    ctx->set_s32(qv::reg::a2, qv::sub32(p.y, sphere.y));
    ctx->set_s32(qv::reg::a3, qv::sub32(p.z, sphere.z));
    ctx->gpr[qv::reg::t0] = (static_cast<uint64_t>(roots.qa));
    ctx->gpr[qv::reg::t1] = (static_cast<uint64_t>(roots.qb));
    ctx->gpr[qv::reg::t2] = (static_cast<uint64_t>(roots.qc));
    ctx->gpr[qv::reg::s2] = (static_cast<uint64_t>(roots.disc));
    ctx->set_u32(qv::reg::s3, static_cast<uint32_t>(last));
    ctx->set_u32(qv::reg::s4, face + StructureRecord::kVertices + 12 * static_cast<uint32_t>(edges[last][1]));
    ctx->set_f32(0, roots.disc >= 0 ? std::sqrt(static_cast<float>(roots.disc)) : 0.0f);
}

// Vertex test: s0 = face, t3..t6 = sphere. t7 = 1 when vertex A lies within
// the sphere (its rounded distance at most the radius).
QV_GUEST_FUNCTION(0x8029BEE4, func_8029BEE4) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::t7, qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a1, qv::reg::a2,
                                    qv::reg::a3, qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::at}) |
                 qv::RegisterSet::fprs({0}));
    const Sphere sphere = qv::vehicles::sphere_in(ctx);
    const qv::vehicles::VertexDistance v = qv::vehicles::vertex_distance(rdram, ctx->u32(qv::reg::s0), sphere);
    const bool within = sphere.r >= v.distance;
    ctx->set_u32(qv::reg::t7, within ? 1 : 0);
    ctx->set_u32(qv::reg::at, within ? 1 : 0);
    ctx->set_s32(qv::reg::v0, v.dx);
    ctx->set_s32(qv::reg::v1, v.dy);
    ctx->set_s32(qv::reg::a0, v.dz);
    ctx->gpr[qv::reg::a1] = (static_cast<uint64_t>(static_cast<int64_t>(v.dx) * v.dx));
    ctx->gpr[qv::reg::a2] = (static_cast<uint64_t>(static_cast<int64_t>(v.dy) * v.dy));
    ctx->gpr[qv::reg::a3] = (static_cast<uint64_t>(static_cast<int64_t>(v.dz) * v.dz));
    ctx->gpr[qv::reg::t0] = (static_cast<uint64_t>(v.sum));
    ctx->set_s32(qv::reg::t1, v.distance);
    ctx->set_s32(qv::reg::t2, sphere.r);
    ctx->set_f32(0, static_cast<float>(v.distance));
}

// Sphere overlap: v0, v1, a0, a1 and a2, a3, t0, t1 = two spheres in one
// unit. t2 = 1 when they overlap (touching spheres do not).
QV_GUEST_FUNCTION(0x8029CFA4, func_8029CFA4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t2}));
    const Sphere first{ctx->s32(qv::reg::v0), ctx->s32(qv::reg::v1), ctx->s32(qv::reg::a0), ctx->s32(qv::reg::a1)};
    const Sphere second{ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3), ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1)};
    ctx->set_u32(qv::reg::t2, qv::vehicles::spheres_overlap(first, second) ? 1 : 0);
}
