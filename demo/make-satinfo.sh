#!/usr/bin/env bash
# Writes demo/satinfo.ini, the demo's satellite catalogue, the way the console's Windows
# predecessor stored it: GBK bytes and CR LF line ends. Real geostationary satellites with their
# orbital positions; the beacon frequencies are plausible L-band values (950 to 2150 MHz) after
# the down-converter, made up for the demo. The first entry is the satellite the simulator holds
# before any search (E105.50, horizontal, 1152.500 MHz).
set -euo pipefail
cd "$(dirname "$0")"

cat <<'INI' | iconv -f UTF-8 -t GBK | LC_ALL=C sed 's/$/\r/' > satinfo.ini.tmp
[亚洲7号]
satpstn=E105.50
hpol=1152.500
vpol=1153.250
lpol=1000.000
rpol=1000.000
[中星6A]
satpstn=E125.00
hpol=1247.000
vpol=1248.500
lpol=1000.000
rpol=1000.000
[亚太6D]
satpstn=E134.00
hpol=1450.000
vpol=1451.000
lpol=1460.500
rpol=1461.500
[天链一号01星]
satpstn=E077.00
hpol=1210.250
vpol=1211.750
lpol=1000.000
rpol=1000.000
[中星9号]
satpstn=E092.20
hpol=1199.750
vpol=1200.250
lpol=1000.000
rpol=1000.000
[中星10号]
satpstn=E110.50
hpol=1349.500
vpol=1350.000
lpol=1000.000
rpol=1000.000
[亚洲5号]
satpstn=E100.50
hpol=1502.000
vpol=1503.000
lpol=1000.000
rpol=1000.000
[亚太7号]
satpstn=E076.50
hpol=1630.750
vpol=1631.250
lpol=1000.000
rpol=1000.000
[Koreasat 5A]
satpstn=E113.00
hpol=1455.000
vpol=1456.000
lpol=1000.000
rpol=1000.000
[JCSAT-3A]
satpstn=E128.00
hpol=1552.500
vpol=1553.500
lpol=1000.000
rpol=1000.000
[Measat-3]
satpstn=E091.50
hpol=1102.000
vpol=1102.750
lpol=1000.000
rpol=1000.000
[Thaicom 6]
satpstn=E078.50
hpol=1305.500
vpol=1306.000
lpol=1000.000
rpol=1000.000
[Intelsat 20]
satpstn=E068.50
hpol=1751.000
vpol=1752.000
lpol=1000.000
rpol=1000.000
[Astra 1KR]
satpstn=E019.20
hpol=1950.000
vpol=1951.500
lpol=1000.000
rpol=1000.000
[Hot Bird 13B]
satpstn=E013.00
hpol=1045.250
vpol=1046.000
lpol=1000.000
rpol=1000.000
[Hispasat 30W-6]
satpstn=W030.00
hpol=2010.000
vpol=2011.000
lpol=1000.000
rpol=1000.000
[Intelsat 34]
satpstn=W055.50
hpol=0975.500
vpol=0976.000
lpol=1000.000
rpol=1000.000
[Galaxy 19]
satpstn=W097.00
hpol=1850.000
vpol=1850.750
lpol=1000.000
rpol=1000.000
INI
mv satinfo.ini.tmp satinfo.ini
