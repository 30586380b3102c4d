#include "pvprint.h"

void QVR_CLEARNONPASSED(PreviewSession &s)
{
    InternalGroup &i = s.internal;
    i.PVIARCHIVEOP = 0;
    i.PVIPRINTERCHANGED = 0;
    i.PVIZOOMVALUE = 0;
    i.PVIPRINTERNAME.clear();
    i.PVIPRINTERPORT.clear();
    i.PVIPRINTTOFILE = 0;
    i.PVIOUTPUTFILE.clear();
    i.PVIPAGECOUNT = 0;
    i.PVIMARKEDONLY = 0;
    i.PVIPRINTMODE.clear();
    i.PVICANORIENT = i.PVICANPAPER = i.PVICANPAPERHEIGHT = i.PVICANPAPERWIDTH = 0;
    i.PVICANCOPIES = i.PVICANDUPLEX = 0;
    i.PVILANDSCAPE = 0;
    i.PVIPAPER = i.PVIPAPERHEIGHT = i.PVIPAPERWIDTH = 0;
    i.PVIPRINTREMAIN = 0;
    i.PVITITLE1.clear();
    i.PVITITLE2.clear();
    i.PVITITLE3.clear();
}

void QVR_LOADINTERNAL(PreviewSession &s)
{
    const PreviewParameterGroup &g = s.global;
    InternalGroup &i = s.internal;
    const quint8 o1 = g.PVGOPTIONS1, o2 = g.PVGOPTIONS2, o3 = g.PVGOPTIONS3, o4 = g.PVGOPTIONS4,
                 o5 = g.PVGOPTIONS5, o6 = g.PVGOPTIONS6;
    // Each boolean holds its masked bit; bit 20h of the first byte (keep the
    // page files) is read from the group where it is needed.
    i.PVIARCHIVEDPAGES = o1 & 0x01;
    i.PVINOEXITCONFIRM = o1 & 0x02;
    i.PVIEXPORTAPPEND = o1 & 0x08;
    i.PVISELECTPRINTER = o1 & 0x10;
    i.PVINOSEARCH = o1 & 0x40;
    i.PVINOMARKBUTTONS = o1 & 0x80;

    i.PVINODEFAULTSBUTTON = o2 & 0x01;
    i.PVINOHELPBUTTON = o2 & 0x02;
    i.PVINOTHUMBNAILS = o2 & 0x04;
    i.PVINOPRINTONE = o2 & 0x08;
    i.PVINOCOPIES = o2 & 0x10;
    i.PVINOCOLLATE = o2 & 0x20;
    i.PVINOREVERSE = o2 & 0x40;
    i.PVINODUPLEX = o2 & 0x80;

    i.PVIALLOWNUP = o3 & 0x01;
    i.PVIREVERSE2UP = o3 & 0x02;
    i.PVISEARCHBYCOLUMN = o3 & 0x04;
    i.PVIRENUMBER = o3 & 0x08;
    i.PVIPAGEOFPAGE = o3 & 0x10;
    i.PVISAVEWMF = o3 & 0x20;
    i.PVISAVEWMFEARLY = o3 & 0x40;
    i.PVISAVEWMFPROGRESS = o3 & 0x80;

    i.PVIEXPORT = o4 & 0x01;
    i.PVIEXPORTEARLY = o4 & 0x02;
    i.PVIEXPORTPROGRESS = o4 & 0x04;
    i.PVINOCANCEL = o4 & 0x08;
    i.PVIPAGESLOCKED = o4 & 0x10;
    i.PVIQUICKPRINT = o4 & 0x20;
    i.PVIDIRECTPRINT = o4 & 0x40;

    i.PVICALLERPOPUPS = o5 & 0x01;
    i.PVISHOWDEVBUTTON = o5 & 0x02;
    i.PVIDEVBUTTONALT = o5 & 0x04;
    i.PVIDUPLEX = o5 & 0x08;
    i.PVICOLLATE = o5 & 0x10;
    i.PVIKEEPCALLERPRINT = o5 & 0x40;
    i.PVIPRINTERDIALOGFLAG = o5 & 0x80;

    i.PVIALLOWEXPORT = o6 & 0x01;
    i.PVI4UPORDER = o6 & 0x04;
    i.PVIOWNPAGENUMBER = o6 & 0x08;
    i.PVIALLOWMEMORIZE = o6 & 0x10;
    i.PVIALLOWQUICKSEARCH = o6 & 0x20;
    i.PVIQUICKRENUMBER = o6 & 0x40;
    i.PVIUSEREPORTSETTINGS = o6 & 0x80;

    // The two inverted ones.
    i.PVINOARCHIVE = (o4 & 0x80) ? 0 : 1;
    i.PVIFORWARDORDER = (o5 & 0x20) ? 0 : 1;

    i.PVIQUICKSEARCH = 0;

    QString &arc = s.global.PVGARCPATH;
    while (arc.endsWith(QLatin1Char(' ')))
        arc.chop(1);
    if (!arc.isEmpty() && !arc.endsWith(QLatin1Char('/')) && !arc.endsWith(QLatin1Char('\\')))
        arc += QLatin1Char('/');
}

void QVR_DEBUGX() {}
