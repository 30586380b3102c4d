#pragma once

// The small pictures of the printing options, shared by the Report
// Destination window and the View and Print Defaults window: the page
// layout on a sheet and the order of collated or reversed copies. Each has
// the resource name it stands for ("~2LD_BOX.ICO", "~COLL1REV.BMP") and a
// picture drawn here.

#include <QPixmap>
#include <QString>

// `up` 1, 2 or 3 (1up, 2up, 4up); `landscape` the report's orientation;
// `border` 1 none, 2 boxed, 3 separated. A 2up sheet turns the report's
// orientation.
QString layoutPictureName(int up, bool landscape, bool duplex, int border);
QPixmap layoutPicture(int up, bool landscape, bool duplex, int border);

QString collationPictureName(bool collated, bool reversed);
QPixmap collationPicture(bool collated, bool reversed);
