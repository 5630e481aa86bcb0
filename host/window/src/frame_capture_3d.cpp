#include "quarvel/host/window/frame_capture_3d.h"

#include <QEventLoop>
#include <QTimer>
#include <Qt3DRender/QRenderCapture>

namespace quarvel {
namespace host {
namespace frame_capture {

QImage next(Qt3DRender::QRenderCapture* capture, int timeoutMs) {
    if (!capture) return {};
    Qt3DRender::QRenderCaptureReply* reply = capture->requestCapture();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &Qt3DRender::QRenderCaptureReply::completed, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isComplete()) loop.exec();
    QImage image = reply->isComplete() ? reply->image() : QImage();
    reply->deleteLater();
    return image;
}

QImage settled(Qt3DRender::QRenderCapture* capture, int timeoutMs) {
    // A capture taken right after a change may still show the frame before it.
    QImage last = next(capture, timeoutMs);
    for (int i = 0; i < 10 && !last.isNull(); ++i) {
        QImage again = next(capture, timeoutMs);
        if (again == last) return again;
        last = again;
    }
    return last;
}

}  // namespace frame_capture
}  // namespace host
}  // namespace quarvel
