// Contact resolution and the start of an outline walk over a quadtree of
// planar segments.
#include <cmath>

#include "core/spatial/SelPrcSegLin_2D.h"
#include "core/spatial/SelPrcSegPnt_2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/Util1.h"

namespace {

// Both containers let go of s before it is freed, and its destructor then unlinks it from its
// neighbours. Links that should survive have to be handed over before this call.
void Destroy(VoxSeg2D* s, TableIndexOf<VoxSeg2D>& index, VoxBaseSegment2D& main)
{
    s->RemoveFromIndex(index, 0);
    main.RemoveSegment(s);
    delete s;
}

// Gives the links of old's end to the piece that now ends at the same point.
void HandOverEnd(VoxSeg2D* old, int end, VoxSeg2D* piece)
{
    const GPointDouble& at = end ? old->m_End : old->m_Start;
    // An end of old that lies at neither end of the piece, such as one inside it, gives 2 and its
    // links are not passed on.
    const int pieceEnd = piece->WhichEnd(at);
    if (pieceEnd == 2)
        return;
    const TableSimple& table = old->m_Neighbours[end];
    for (unsigned long i = 0; i < table.m_Count; ++i)
        piece->LinkNeighbour(pieceEnd, static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + i]), -1, 1);
}

}  // namespace

long VoxSeg2D::ResolveContact(VoxSeg2D* a, VoxSeg2D* b, TableIndexOf<VoxSeg2D>& index, VoxBaseSegment2D& main)
{
    SegContact c;
    // The mask drops the two side bits OtherStartLeft and OtherEndLeft, so that zero means no
    // contact and whole values can be compared below.
    const long flags = a->Intersect(*b, &c) & 0xFFF;
    if (!flags)
        return 0;
    // Collinear cases in which a covers b: 0x52A has the ends of both coinciding, 0x882 has b
    // strictly inside a, and 0x482 and 0x902 have one end of b inside a and the other at an end of
    // a.
    if (flags == 0x52A || flags == 0x882 || (flags & 0x482) == 0x482 || (flags & 0x902) == 0x902) {
        HandOverEnd(b, 0, a);
        HandOverEnd(b, 1, a);
        Destroy(b, index, main);
        return 2;
    }
    if (flags & ContactCollinear) {
        const bool same = a->m_Dx * b->m_Dx + a->m_Dy * b->m_Dy > 0.0;
        // Projects an end of a onto b, so that an overhang stays on b's line and takes its z from
        // b.
        const auto level = [b](const GPointDouble& x) { return b->PointAt(b->Abscissa(x)); };
        VoxSeg2D* pieces[2] = {nullptr, nullptr};
        // The overhang of b beyond a at each of b's ends, oriented like a and
        // linked to the end of a it continues.
        if (!(flags & (ContactAtOtherStart | ContactOtherStartInside))) {
            // With a from (0,0) to (10,0), b from (-3,0) to (4,0) leaves (-3,0) to (0,0), linked
            // to a's start. The opposed b from (13,0) to (4,0) leaves (10,0) to (13,0), linked to
            // a's end.
            pieces[0] = same ? new VoxSeg2D(b->m_Start, level(a->m_Start), nullptr, -1, a, 0)
                             : new VoxSeg2D(level(a->m_End), b->m_Start, a, 1, nullptr, -1);
        }
        if (!(flags & (ContactAtOtherEnd | ContactOtherEndInside))) {
            pieces[1] = same ? new VoxSeg2D(level(a->m_End), b->m_End, a, 1, nullptr, -1)
                             : new VoxSeg2D(b->m_End, level(a->m_Start), nullptr, -1, a, 0);
        }
        for (int end = 0; end < 2; ++end) {
            if (!pieces[end])
                continue;
            // The neighbour tables of b are read here, so b can be destroyed only after this loop.
            HandOverEnd(b, end, pieces[end]);
            pieces[end]->AddToIndex(index);
            main.InsertSegment(pieces[end]);
        }
        Destroy(b, index, main);
        return 3;
    }

    VoxSeg2D* n = nullptr;
    if (flags & ContactInside) {
        // Split moves a's start to the cut, so a leaves the quadtree with its old extent and is
        // filed again with the new one. Afterwards n ends and a starts at the contact.
        main.RemoveSegment(a);
        n = Split(a, c.p);
        main.InsertSegment(a);
        main.InsertSegment(n);
        n->AddToIndex(index);
        if (flags & ContactAtOtherStart) {
            n->LinkNeighbour(1, b, 0, 1);
            a->LinkNeighbour(0, b, 0, 1);
        } else if (flags & ContactAtOtherEnd) {
            n->LinkNeighbour(1, b, 1, 1);
            a->LinkNeighbour(0, b, 1, 1);
        }
    }
    // Here b is not cut. If a was cut, its links to b are already made; otherwise each mask pairs
    // one end of a with one end of b, as 0x120 does a's end with b's start.
    if (!(flags & ContactInsideOther)) {
        if ((flags & 0x108) == 0x108)
            a->LinkNeighbour(0, b, 0, 1);
        else if ((flags & 0x120) == 0x120)
            a->LinkNeighbour(1, b, 0, 1);
        else if ((flags & 0x408) == 0x408)
            a->LinkNeighbour(0, b, 1, 1);
        else if ((flags & 0x420) == 0x420)
            a->LinkNeighbour(1, b, 1, 1);
        return 1;
    }
    main.RemoveSegment(b);
    VoxSeg2D* m = Split(b, c.q);
    main.InsertSegment(b);
    main.InsertSegment(m);
    m->AddToIndex(index);
    // After a cut a starts at the contact, just as with ContactAtStart, hence the shared branch.
    // For a from (0,0) to (10,0) and b from (5,-5) to (5,5), n and m end at (5,0) while a and b
    // start there, and all four become linked.
    if ((flags & ContactAtStart) || n) {
        m->LinkNeighbour(1, a, 0, 1);
        b->LinkNeighbour(0, a, 0, 1);
        if (n) {
            m->LinkNeighbour(1, n, 1, 1);
            b->LinkNeighbour(0, n, 1, 1);
        }
    } else if (flags & ContactAtEnd) {
        m->LinkNeighbour(1, a, 1, 1);
        b->LinkNeighbour(0, a, 1, 1);
    }
    return 1;
}

VoxSeg2D* VoxSeg2D::FindStartSegment(VoxBaseSegment2D& main, TableIndexOf<VoxSeg2D>& pending)
{
    const double tau = Util1::RelativeAccuracyGet();
    // Each pass reads the root cell again, because destroying an isolated segment changes the
    // tree.
    for (;;) {
        VoxOcUtil3D::Cell root;
        main.RootCell(root);
        if (!root.node2D)
            return nullptr;
        const double h = root.edge * 0.5;
        // A point outside everything, away from any symmetry of the data.
        GPointDouble z(root.centre.x + 2.123456789 * h, root.centre.y + 1.987654321 * h, root.centre.z);
        SelPrcSegPnt_2D nearest(z);
        VoxBaseSegment2D::Explore(&root, &nearest, nullptr, nullptr, nullptr);
        VoxSeg2D* s = nearest.m_Found;
        if (!s)
            return nullptr;
        if (s->m_Neighbours[0].m_Count == 0 && s->m_Neighbours[1].m_Count == 0) {
            // An isolated piece bounds nothing.
            Destroy(s, pending, main);
            continue;
        }
        const double u = s->Abscissa(z);
        const double wx = z.x - s->m_Start.x, wy = z.y - s->m_Start.y, wl = std::sqrt(wx * wx + wy * wy);
        // The foot of z must fall strictly inside s, and the sine of the angle between s and the
        // line from its start to z must exceed tau. Only then is the side of z clear, and Reverse
        // puts z on the right if needed.
        if (u > 0.0 && u < s->m_Length && wl > 0.0 && std::fabs(s->m_Dx * wy - s->m_Dy * wx) / wl > tau) {
            if (s->Side(z) > 0.0)
                s->Reverse();
            return s;
        }
        // The nearest point is a corner: a probe through a point of the
        // segment finds a segment that it crosses in its interior.
        GPointDouble m = s->m_Start * 0.552132789123271 + s->m_End * 0.447867210876729;
        // w mirrors z through m, so the probe is centred on m and crosses s there.
        GPointDouble w = m * 2.0 - z;
        Matrix3x4 turn;
        turn.InitRotZ(m, 0.01);
        // 628 turns of 0.01 add up to 6.28, just short of a full turn in radians.
        for (int attempt = 0; attempt < 628; ++attempt) {
            SelPrcSegLin_2D probe(z, w, 1);
            VoxBaseSegment2D::Explore(&root, &probe, nullptr, nullptr, nullptr);
            if (probe.m_Found.m_Count == 0)
                return nullptr;
            const double px = w.x - z.x, py = w.y - z.y, pl = std::sqrt(px * px + py * py);
            VoxSeg2D* hit = nullptr;
            double longest = -1.0;
            bool parallel = false;
            for (unsigned long i = probe.m_Found.m_Count; i-- > 0;) {
                VoxSeg2D* t = probe.m_Found[i];
                // One found segment almost parallel to the probe spoils the whole attempt, since
                // its crossing point would be ill-defined; the probe is then turned.
                if (std::fabs(px * t->m_Dy - py * t->m_Dx) <= tau * pl) {
                    parallel = true;
                    break;
                }
                if (t->m_Length < longest)
                    continue;
                longest = t->m_Length;
                hit = t;
            }
            if (!parallel && hit) {
                // A temporary segment without links, entered in neither main nor pending, lets
                // Intersect classify the probe's contact with hit.
                VoxSeg2D ray(z, w, nullptr, -1, nullptr, -1);
                SegContact contact;
                const long flags = hit->Intersect(ray, &contact);
                if ((flags & ContactInside) && (flags & ContactCrossing)) {
                    // A positive cross product means that hit runs to the left of the probe's
                    // direction, which leaves z on hit's left. For a probe along (0,-1) and hit
                    // along (1,0) it is 1, so hit is reversed.
                    if (px * hit->m_Dy - py * hit->m_Dx > 0.0)
                        hit->Reverse();
                    return hit;
                }
                // Turning about m cannot move a contact that lies at m itself. If that is an end
                // of hit, the shift carries m about 0.617 of hit's length into it; z and w move
                // along to keep m their midpoint, and the rotation is rebuilt about the new m.
                if (Cmp::EqualA2D(contact.p, m)) {
                    const GPointDouble mid = (hit->m_Start + hit->m_End) * 0.5;
                    const GVector3 shift = (mid - contact.p) * 1.234567898765432;
                    z += shift;
                    w += shift;
                    m += shift;
                    turn.InitRotZ(m, 0.01);
                }
            }
            z = turn * z;
            w = turn * w;
        }
        return nullptr;
    }
}
