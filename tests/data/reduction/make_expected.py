#!/usr/bin/env python3
"""Fixture survey for the data reduction, and its expected reduced records.

Writes, beside this script:
  fixture_readings.csv  the raw repeat readings of a small survey
  fixture_edits.csv     the edits a user makes to averaged records between
                        the first and the second recalculation
  fixture_expected.csv  the averaged and merged records after the second
                        recalculation

The expected values are worked out here on their own, from the rules of the
reduction as the program's documentation states them, with Python's
statistics module (two-pass mean and population deviation in double
precision). Nothing of the program's code is used. Run with python3 (no
extra packages); the C++ test reads the three files.

Survey: line "1000N", stations 100, 200, 300, reference type 0, component
ExHy, dipole 50 m; sample rates 32 (0.5 to 8 Hz) and 1024 (8 to 128 Hz);
three repeats (events 1-3) per station and rate. Special cases:
  - station 100, rate 1024, event 2: resistivity masked at 32 Hz
  - station 100, rate 32, event 3: resistivity missing at 4 Hz
  - station 200, rate 1024, event 1: reading switched off (UseReading 0),
    it is the first event of its group
  - station 200, rate 1024, event 2: the only reading holding 128 Hz
  - station 200, rate 1024, event 3: 16 Hz written as 16.0001 (the same
    frequency within 1e-5)
  - station 200, rate 32, event 1: phase masked at 2 Hz
  - station 300, rate 32, event 2: lacks 0.5 Hz; 8 Hz written as 8.00004
  - station 300, rate 32, event 3: UseResistivity 0
  - station 300, rate 1024: resistivity masked at 128 Hz in every event;
    impedance (field 9) missing at 128 Hz in event 1
Edits after the first recalculation:
  - average of station 100, rate 32: ResOffset 1.25, PhaseOffset -2
  - average of station 300, rate 1024: resistivity mask 0 at 64 Hz
"""

import csv
import math
import os
import statistics
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MISSING = struct.unpack('<f', struct.pack('<f', -1e32))[0]
TOL = 1e-5


def f32(x):
    """x rounded to single precision, as the database stores it."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def present(v):
    return v > MISSING


def same(a, b):
    return abs(a - b) <= TOL * max(abs(a), abs(b))


def fmt(x):
    return repr(f32(x)) if isinstance(x, float) else str(x)


# ---------------------------------------------------------------- readings

STATIONS = [100.0, 200.0, 300.0]
RATES = {32.0: [0.5, 1.0, 2.0, 4.0, 8.0], 1024.0: [8.0, 16.0, 32.0, 64.0, 128.0]}


def reading(station, rate, event):
    r = {'station': station, 'rate': rate, 'event': event,
         'use_reading': 1, 'use_res': 1, 'use_phase': 1, 'rows': []}
    freqs = list(RATES[rate])
    if station == 200.0 and rate == 1024.0 and event != 2:
        freqs.remove(128.0)
    if station == 300.0 and rate == 32.0 and event == 2:
        freqs.remove(0.5)
    for f in freqs:
        res = 50.0 * (station / 100.0) * f ** -0.15 * (1.0 + 0.07 * event) + 0.3 * rate / 1024.0
        phase = 40.0 + 3.0 * event + 2.0 * math.log10(f) + station / 100.0
        fields = [0.0] * 20
        fields[0], fields[1] = res, phase
        fields[2], fields[3] = 0.05 * res, 0.5 + 0.1 * event
        fields[4:8] = fields[0:4]
        fields[8] = math.sqrt(res * f / 5.0)                 # Re Z
        fields[9] = fields[8] * (0.9 + 0.01 * event)          # Im Z
        fields[10], fields[11], fields[12] = 0.01 * event, 0.02 * event, 1.0 + event
        fields[13:18] = fields[8:13]
        fields[18], fields[19] = float(event), 0.0
        mask = [1, 1]
        written_f = f
        if station == 100.0 and rate == 1024.0 and event == 2 and f == 32.0:
            mask[0] = 0
        if station == 100.0 and rate == 32.0 and event == 3 and f == 4.0:
            fields[0] = fields[4] = MISSING
        if station == 200.0 and rate == 1024.0 and event == 3 and f == 16.0:
            written_f = 16.0001
        if station == 200.0 and rate == 32.0 and event == 1 and f == 2.0:
            mask[1] = 0
        if station == 300.0 and rate == 32.0 and event == 2 and f == 8.0:
            written_f = 8.00004
        if station == 300.0 and rate == 1024.0 and f == 128.0:
            mask[0] = 0
            if event == 1:
                fields[8] = fields[13] = MISSING
        r['rows'].append((f32(written_f), [f32(v) for v in fields], mask))
    if station == 200.0 and rate == 1024.0 and event == 1:
        r['use_reading'] = 0
    if station == 300.0 and rate == 32.0 and event == 3:
        r['use_res'] = 0
    return r


READINGS = [reading(s, rt, e) for s in STATIONS for rt in RATES for e in (1, 2, 3)]

# ---------------------------------------------------------------- reduction


def master_axis():
    """Every stored frequency, ascending, near-equal ones counted once."""
    axis = []
    for f in sorted({row[0] for r in READINGS for row in r['rows']}):
        if not axis or not same(axis[-1], f):
            axis.append(f)
    return axis


def axis_position(axis, f):
    hits = [k for k, a in enumerate(axis) if same(a, f)]
    return min(hits, key=lambda k: abs(axis[k] - f)) if hits else None


def mean_dev(values):
    return statistics.fmean(values), statistics.pstdev(values)


def average(group, axis, stored):
    used = [r for r in group if r['use_reading']]
    if not used:
        return None
    per = {}
    for r in used:
        for f, fields, mask in r['rows']:
            k = axis_position(axis, f)
            if k is None:
                continue
            per.setdefault(k, []).append((r, fields, mask))
    freqs, data, derived = [], [], []
    for k in sorted(per):
        entries = per[k]
        out = [0.0] * 20
        usable_res = [fl[0] for r, fl, m in entries if r['use_res'] and m[0] == 1 and present(fl[0])]
        usable_ph = [fl[1] for r, fl, m in entries if r['use_phase'] and m[1] == 1 and present(fl[1])]
        all_res = [fl[0] for r, fl, m in entries if present(fl[0])]
        all_ph = [fl[1] for r, fl, m in entries if present(fl[1])]
        out[0], out[2] = mean_dev(usable_res) if usable_res else (MISSING, MISSING)
        out[1], out[3] = mean_dev(usable_ph) if usable_ph else (MISSING, MISSING)
        if all_res:
            out[4], out[6] = mean_dev(all_res)
        if all_ph:
            out[5], out[7] = mean_dev(all_ph)
        for b in range(8, 20):
            vals = [fl[b] for r, fl, m in entries if present(fl[b])]
            if vals:
                out[b] = statistics.fmean(vals)
        freqs.append(axis[k])
        data.append([f32(v) for v in out])
        derived.append([1 if usable_res else 0, 1 if usable_ph else 0])
    rec = {'freqs': freqs, 'data': data, 'use': [1, 1, 1], 'res_offset': 1.0, 'phase_offset': 0.0}
    if stored is None:
        rec['mask'] = derived
    else:
        rec['use'] = list(stored['use'])
        rec['res_offset'], rec['phase_offset'] = stored['res_offset'], stored['phase_offset']
        rec['mask'] = carry(stored, freqs, derived)
    return rec


def carry(stored, freqs, derived):
    mask = []
    for f, d in zip(freqs, derived):
        hit = [j for j, g in enumerate(stored['freqs']) if same(g, f)]
        mask.append(list(stored['mask'][hit[0]]) if hit else d)
    return mask


def merge(averages, stored):
    slots = {}
    for rate in sorted(averages):
        a = averages[rate]
        use_reading, use_res, use_phase = a['use']
        if not use_reading or (not use_res and not use_phase):
            continue
        factor = a['res_offset'] if a['res_offset'] > 0 else 1.0
        for f, fields, m in zip(a['freqs'], a['data'], a['mask']):
            key = next((g for g in slots if same(g, f)), f)
            s = slots.setdefault(key, {'res': [], 'ph': [], 'other': None})
            if use_res and m[0] == 1 and present(fields[0]):
                s['res'].append(fields[0] * factor)
            if use_phase and m[1] == 1 and present(fields[1]):
                s['ph'].append(fields[1] + a['phase_offset'])
            s['other'] = fields[2:]
    if not slots:
        return None
    freqs = sorted(slots)
    data, derived = [], []
    for f in freqs:
        s = slots[f]
        res = statistics.fmean(s['res']) if s['res'] else MISSING
        ph = statistics.fmean(s['ph']) if s['ph'] else MISSING
        data.append([f32(res), f32(ph)] + list(s['other']))
        derived.append([1 if res > -1e30 else 0, 1 if ph > -1e30 else 0])
    rec = {'freqs': freqs, 'data': data, 'use': [1, 1, 1], 'res_offset': 1.0, 'phase_offset': 0.0}
    if stored is None:
        rec['mask'] = derived
    else:
        rec['use'] = list(stored['use'])
        rec['res_offset'], rec['phase_offset'] = stored['res_offset'], stored['phase_offset']
        rec['mask'] = carry(stored, freqs, derived)
    return rec


def recalculate(avg_store, merge_store):
    axis = master_axis()
    for s in STATIONS:
        for rate in RATES:
            group = [r for r in READINGS if r['station'] == s and r['rate'] == rate]
            rec = average(group, axis, avg_store.get((s, rate)))
            if rec:
                avg_store[(s, rate)] = rec
    for s in STATIONS:
        averages = {rate: avg_store[(s, rate)] for rate in RATES if (s, rate) in avg_store}
        rec = merge(averages, merge_store.get(s))
        if rec:
            merge_store[s] = rec


EDITS = [
    # station, sample rate, frequency (or ''), what, value
    (100.0, 32.0, '', 'ResOffset', 1.25),
    (100.0, 32.0, '', 'PhaseOffset', -2.0),
    (300.0, 1024.0, 64.0, 'ResMask', 0),
]


def apply_edits(avg_store):
    for s, rate, f, what, value in EDITS:
        rec = avg_store[(s, rate)]
        if what == 'ResOffset':
            rec['res_offset'] = value
        elif what == 'PhaseOffset':
            rec['phase_offset'] = value
        elif what == 'ResMask':
            rec['mask'][rec['freqs'].index(f)][0] = value


def main():
    with open(os.path.join(HERE, 'fixture_readings.csv'), 'w', newline='') as fh:
        w = csv.writer(fh, lineterminator='\n')
        w.writerow(['station', 'sample_rate', 'event', 'use_reading', 'use_res', 'use_phase',
                    'frequency'] + ['f%d' % i for i in range(1, 21)] + ['mask_res', 'mask_phase'])
        for r in READINGS:
            for f, fields, mask in r['rows']:
                w.writerow([fmt(r['station']), fmt(r['rate']), r['event'], r['use_reading'],
                            r['use_res'], r['use_phase'], fmt(f)] + [fmt(v) for v in fields] + mask)
    with open(os.path.join(HERE, 'fixture_edits.csv'), 'w', newline='') as fh:
        w = csv.writer(fh, lineterminator='\n')
        w.writerow(['station', 'sample_rate', 'frequency', 'what', 'value'])
        for s, rate, f, what, value in EDITS:
            w.writerow([fmt(s), fmt(rate), fmt(f) if f != '' else '', what, value])

    avg_store, merge_store = {}, {}
    recalculate(avg_store, merge_store)
    apply_edits(avg_store)
    recalculate(avg_store, merge_store)

    with open(os.path.join(HERE, 'fixture_expected.csv'), 'w', newline='') as fh:
        w = csv.writer(fh, lineterminator='\n')
        w.writerow(['reduction_type', 'station', 'sample_rate', 'use_reading', 'use_res',
                    'use_phase', 'res_offset', 'phase_offset', 'frequency']
                   + ['f%d' % i for i in range(1, 21)] + ['mask_res', 'mask_phase'])
        records = [(1, s, rate, avg_store[(s, rate)]) for (s, rate) in sorted(avg_store)]
        records += [(2, s, 0.0, merge_store[s]) for s in sorted(merge_store)]
        for kind, s, rate, rec in records:
            for f, fields, mask in zip(rec['freqs'], rec['data'], rec['mask']):
                w.writerow([kind, fmt(s), fmt(rate)] + rec['use']
                           + [fmt(float(rec['res_offset'])), fmt(float(rec['phase_offset'])), fmt(f)]
                           + [fmt(v) for v in fields] + mask)


if __name__ == '__main__':
    main()
