/*
 * Places each eye's highlight at its stored rest position plus an offset from the eye's rotation
 * relative to rest, skipping a side that lacks either object.
 */
#include "face/AttrConnections.h"

#include "engine/Scene.h"

engine::Vec3 AttrConnections::HighlightPosition(engine::Quat zeroRotation, engine::Quat eyeRotation, engine::Vec3 zero) {
    const engine::Quat q = engine::Inverse(zeroRotation) * eyeRotation;
    // Quaternion components are used directly as offsets: q.x = 0.1 with q.y = 0 shifts x by
    // -0.001 and y by 0.002.
    return engine::Vec3{zero.x + 0.01f * (-2 * q.y - q.x), zero.y + 0.01f * (2 * q.x), zero.z};
}

void AttrConnections::LateUpdate() {
    if (r_eye && r_eyeHighlight) {
        r_eyeHighlight->SetLocalPosition(HighlightPosition(r_eye_zeroPos, r_eye->localRotation(), r_eyeHighlight_zeroPos));
    }
    if (l_eye && l_eyeHighlight) {
        l_eyeHighlight->SetLocalPosition(HighlightPosition(l_eye_zeroPos, l_eye->localRotation(), l_eyeHighlight_zeroPos));
    }
}

void AttrConnections::OnCloned(const engine::CloneMap& map) {
    r_eye = map.MapAs(r_eye);
    l_eye = map.MapAs(l_eye);
    r_eyeHighlight = map.MapAs(r_eyeHighlight);
    l_eyeHighlight = map.MapAs(l_eyeHighlight);
}
