# Writes .npy and .npz files with numpy and prints, per array, what a reader must find:
# file, array name, descr, fortran flag, shape, raw data bytes, and the float32 views in C and F order.
import sys, os, io, zipfile
import numpy as np

out = sys.argv[1]
rng = np.random.default_rng(11)
arrays = {
    'f4_vec': rng.standard_normal(7).astype('<f4'),
    'f4_mat': rng.standard_normal((3, 5)).astype('<f4'),
    'f4_fortran': np.asfortranarray(rng.standard_normal((4, 6)).astype('<f4')),
    'f8_mat': rng.standard_normal((2, 3)),
    'f8_fortran': np.asfortranarray(rng.standard_normal((5, 2)) * 1e3),
    'f8_cube_f': np.asfortranarray(rng.standard_normal((2, 3, 4))),
    'i8_vec': rng.integers(-2**40, 2**40, 9, dtype='<i8'),
    'f4_scalar': np.array(np.float32(3.25)),
    'f8_scalar': np.array(-1.0 / 3.0),
    'i8_scalar': np.array(123456789, dtype='<i8'),
    'f4_empty': np.zeros((0,), dtype='<f4'),
    'f8_empty2': np.zeros((3, 0)),
    'f4_row': rng.standard_normal((1, 4)).astype('<f4'),
}
lines = []
def describe(fname, name, a):
    fortran = a.flags.f_contiguous and not a.flags.c_contiguous
    raw = a.tobytes(order='F' if fortran else 'C')
    f32 = a.astype('<f4') if a.dtype.kind == 'f' else None
    c = f32.tobytes(order='C').hex() if f32 is not None else '-'
    f = f32.tobytes(order='F').hex() if f32 is not None else '-'
    shape = ','.join(str(d) for d in a.shape) or '-'
    lines.append(' '.join([fname, name, a.dtype.str, str(int(fortran)), shape, raw.hex() or '-', c or '-', f or '-']))

for name, a in arrays.items():
    np.save(os.path.join(out, name + '.npy'), a)
    describe(name + '.npy', name, a)
np.savez(os.path.join(out, 'plain.npz'), **arrays)
for name, a in arrays.items():
    describe('plain.npz', name, a)
np.savez_compressed(os.path.join(out, 'compressed.npz'), **arrays)
for name, a in arrays.items():
    describe('compressed.npz', name, a)
positional = [arrays['f4_vec'], arrays['f8_mat'], arrays['i8_scalar']]
np.savez(os.path.join(out, 'positional.npz'), *positional)
for i, a in enumerate(positional):
    describe('positional.npz', 'arr_%d' % i, a)

# Damaged and unusual archives.
def zip_of(path, entries, method=zipfile.ZIP_STORED):
    with zipfile.ZipFile(path, 'w', method) as z:
        for n, data in entries:
            z.writestr(n, data)
def npy_bytes(a, version=None):
    b = io.BytesIO()
    if version:
        np.lib.format.write_array(b, a, version=version)
    else:
        np.save(b, a)
    return b.getvalue()
small = np.arange(6, dtype='<f4').reshape(2, 3)
zip_of(os.path.join(out, 'readme.npz'), [('a.npy', npy_bytes(small)), ('readme.txt', b'hello')])
zip_of(os.path.join(out, 'upper.npz'), [('x.NPY', npy_bytes(small))])
zip_of(os.path.join(out, 'short_name.npz'), [('npy', npy_bytes(small))])
zip_of(os.path.join(out, 'nested.npz'), [('weights/b.npy', npy_bytes(small)), ('weights/', b'')])
zip_of(os.path.join(out, 'v2.npz'), [('a.npy', npy_bytes(small, (2, 0)))])
zip_of(os.path.join(out, 'empty_entry.npz'), [('a.npy', b'')])
zip_of(os.path.join(out, 'fortran0.npz'), [('a.npy', npy_bytes(small).replace(b"'fortran_order': False", b"'fortran_order': 0    "))])
data = npy_bytes(small)
zip_of(os.path.join(out, 'short_data.npz'), [('a.npy', data[:-5])])
with zipfile.ZipFile(os.path.join(out, 'dup.npz'), 'w') as z:
    z.writestr('a.npy', npy_bytes(small))
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        z.writestr('a.npy', npy_bytes(np.zeros(2, dtype='<f4')))
# A flipped data byte inside a stored entry: the CRC no longer matches.
zip_of(os.path.join(out, 'crc.npz'), [('a.npy', data)])
raw = bytearray(open(os.path.join(out, 'crc.npz'), 'rb').read())
pos = raw.find(data) + len(data) - 3
raw[pos] ^= 0xFF
open(os.path.join(out, 'crc.npz'), 'wb').write(bytes(raw))
print('\n'.join(lines))
