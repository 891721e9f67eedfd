// Chart pictures: raster formats through QImage, the vector drawing through QSvgGenerator.
#include "ui/views/chart_files.h"

#include "ui/views/grid_files.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace orv::ui {

// A name whose suffix is empty gains ".bmp", so "chart" is saved as "chart.bmp", while "chart.png"
// is kept as given.
QString chartFileName(const QString &fileName) {
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + ".bmp" : fileName;
}

bool saveChartToFile(QWidget &chart, core::Operator &op, const QString &name) {
    const QString fileName = chartFileName(name);
    // Upper-cased so that "chart.Png" and "chart.PNG" both match "PNG"; the same text then names
    // the format passed to QImage::save.
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension != "BMP" && extension != "PNG" && extension != "SVG") {
        op.inform("The format that you specified is not supported.");
        return false;
    }
    if (!CheckOverwriteFile(op, fileName))
        return false;
    bool saved = false;
    if (extension == "SVG") {
        QSvgGenerator svg;
        svg.setFileName(fileName);
        // The drawing is the widget's own size and its view box is the widget's rectangle, so one
        // drawing unit is one widget pixel.
        svg.setSize(chart.size());
        svg.setViewBox(chart.rect());
        svg.setTitle("Orvantis");
        QPainter painter;
        if (painter.begin(&svg)) {
            chart.render(&painter);
            saved = painter.end();
        }
    } else {
        // RGB32 has no alpha channel, so the white fill is the background wherever the chart
        // paints nothing.
        QImage image(chart.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        chart.render(&image);
        saved = image.save(fileName, extension.toLatin1().constData());
    }
    if (!saved)
        op.warn("An error was encountered saving your file.");
    return saved;
}

} // namespace orv::ui
