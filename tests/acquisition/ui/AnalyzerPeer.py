# Independent reading of a RAW file for the analyser test: for every record line of the kinds
# the analyser shows, the cells it must show after the time column, printed with Python's %
# formatting. Output: "<kind index>\t<time>\t<cell>\t<cell>..." per record, in time order per kind.
import sys

KINDS = {'DPT': 0, 'BTM': 1, 'POS': 2, 'HDG': 3, 'SPD': 4, 'GPS': 5, 'DOP': 6, 'TID': 7, 'MOT': 8, 'SVS': 9, 'ANN': 10}

def flagged(flags, bit, fmt, value):
    return fmt % value if flags & bit else 'N/A'

rows = []
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    for line in f:
        line = line.rstrip('\r\n')
        tag = line[:3]
        if tag not in KINDS:
            continue
        if tag == 'ANN':
            parts = line[4:].split(' ', 4)
        else:
            parts = line[4:].split(' ')
        flags = int(parts[0], 16)
        time = float(parts[2])
        rest = parts[4:]
        if tag == 'DPT':
            if flags in (4, 8):
                continue
            lo, hi = float(rest[0]), float(rest[1])
            cells = ['', ''] if not flags & 3 else [flagged(flags, 1, '%.3f', lo), flagged(flags, 2, '%.3f', hi)]
        elif tag == 'BTM':
            v = [float(x) for x in rest]
            cells = ['%.0f' % v[1], '%.0f' % v[0], '%.0f' % v[3], '%.0f' % v[2], '%.2f' % v[5], '%.2f' % v[4],
                     '%.0f' % v[7], '%.0f' % v[6]]
        elif tag == 'POS':
            e, n, ell, msl, lon, lat, utc = [float(x) for x in rest]
            cells = ['%3.3f' % e if flags & 2 else '', '%3.3f' % n if flags & 2 else '',
                     flagged(flags, 4, '%3.3f', ell), flagged(flags, 4, '%3.3f', msl), '%09.3f' % utc]
        elif tag == 'HDG':
            cells = [flagged(flags, 1, '%3.2f', float(rest[0])), flagged(flags, 2, '%3.2f', float(rest[1]))]
        elif tag in ('SPD', 'TID'):
            cells = ['%3.2f' % float(rest[0])]
        elif tag == 'GPS':
            fix, sats, station, age = [int(x) for x in rest]
            cells = ['FIX%d' % fix, '%02d' % sats, '%04d' % station, '%02d' % age]
        elif tag == 'DOP':
            cells = ['%3.2f' % float(x) for x in rest]
        elif tag == 'MOT':
            cells = [flagged(flags, 1 << i, '%3.2f', float(rest[i])) for i in range(3)]
        elif tag == 'SVS':
            cells = ['%3.3f' % float(rest[0])]
        else:
            cells = [rest[0] if rest else '']
        rows.append((KINDS[tag], time, cells))

rows.sort(key=lambda r: r[1])
for kind, when, cells in rows:
    print('\t'.join([str(kind), '%.3f' % when] + cells))
