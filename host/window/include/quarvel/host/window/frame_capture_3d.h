#pragma once

#include <QImage>

namespace Qt3DRender {
class QRenderCapture;
}  // namespace Qt3DRender

namespace quarvel {
namespace host {
namespace frame_capture {

// The next frame `capture` takes (it sits on the last leaf of the frame graph); it may still
// show the scene before the last change. A null image when none came within `timeoutMs`
// (no OpenGL, or the view is not shown). Waits in a local event loop.
QImage next(Qt3DRender::QRenderCapture* capture, int timeoutMs);

// A frame once two successive captures agree (at most eleven are taken); a null image when
// none came within `timeoutMs`.
QImage settled(Qt3DRender::QRenderCapture* capture, int timeoutMs);

}  // namespace frame_capture
}  // namespace host
}  // namespace quarvel
