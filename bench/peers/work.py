# The benchmark's workloads in python3: python3 work.py WORKLOAD N prints the seconds
# the work took (start-up not counted) and its result.
import base64
import gzip
import hashlib
import re
import os
import sys
import time

work, n = sys.argv[1], int(sys.argv[2])


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def noop(x):
    pass


class Card:
    def noop(self, x):
        pass


def bump(cell):
    cell[0] += 1


def w_if():
    for i in range(1, n + 1):
        if i * 2 + 1 < 0:
            break
    return ''


def w_get():
    it = 0
    for i in range(1, n + 1):
        it = it + i * 2
    return it


def w_sum():
    it = 0
    for i in range(1, n + 1):
        it = it + i * 2 + 1
    return it


def w_fib():
    return fib(n)


def w_call():
    for i in range(1, n + 1):
        noop(i)
    return n


# A message as the engine sends one: its text built, cut into the name and the
# parameters (texts, as the engine's values are), the object found by its number and
# the handler by its name.
def w_send():
    cards = [Card(), Card()]
    for i in range(1, n + 1):
        name, _, params = f'noop {i}'.partition(' ')
        getattr(cards[2 - 1], name)(*params.split(','))
    return n


def w_callref():
    # No reference parameters: a one-element list stands for the variable.
    it = [0]
    for _ in range(n):
        bump(it)
    return it[0]


def w_branch():
    it = 0
    for i in range(1, n + 1):
        if i % 3 == 0:
            it = it + 1
        elif i % 5 == 0:
            it = it + 2
        else:
            it = it + 3
        m = i % 4
        if m == 0:
            it = it + 4
        elif m == 1:
            it = it + 5
        else:
            it = it + 6
    return it


def w_concat():
    it = ''
    for _ in range(n):
        it = it + 'x'
    return len(it)


def w_put():
    v = ''
    for _ in range(n):
        v += 'x'
    return len(v)


def w_add():
    x = 0
    for _ in range(n):
        x += 1
    return x


# The chunk walks build their text, split it once and index the pieces.
def w_line():
    v = ''
    for i in range(1, n + 1):
        v += str(i) + '\n'
    lines = v.split('\n')
    it = 0
    for i in range(1, n + 1):
        it += int(lines[i - 1])
    return it


def w_eachline():
    v = ''
    for i in range(1, n + 1):
        v += 'w' + str(i) + ' x y\n'
    it = 0
    for line in v.splitlines():
        it += len(line.split())
    return it


def w_item():
    v = ''
    for i in range(1, n + 1):
        v += str(i) + ','
    items = v.split(',')
    it = 0
    for i in range(1, n + 1):
        it += int(items[i - 1])
    return it


def w_word():
    v = ''
    for i in range(1, n + 1):
        v += str(i) + ' '
    words = v.split()
    it = 0
    for i in range(1, n + 1):
        it += int(words[i - 1])
    return it


def w_replace():
    v = 'abcdefgh'
    while len(v) < n:
        v += v
    return len(re.sub(r'c(d)e', 'x', v))


def w_replacein():
    v = 'abcdefgh'
    while len(v) < n:
        v += v
    return len(v.replace('a', 'bc'))


def w_match():
    c = 0
    for i in range(1, n + 1):
        m = re.match(r'^(\w+)=(\w+)$', 'key' + str(i) + '=value')
        if m:
            k, v = m.group(1), m.group(2)
            c += len(v)
    return c


def codec_text():
    v = ''.join(str(i * i) + ' of the text\n' for i in range(1, 1001))
    while len(v) < n:
        v += v
    return v[:n].encode('latin-1')


def w_gzip():
    return len(gzip.decompress(gzip.compress(codec_text(), 6)))


def w_md5():
    return hashlib.md5(codec_text()).hexdigest()


# base64 in lines of 72 characters and a line feed, as the engine writes it.
def base64_lines(data):
    e = base64.b64encode(data)
    out = b'\n'.join(e[i:i + 72] for i in range(0, len(e), 72))
    return out + b'\n' if len(e) % 72 == 0 else out


def w_b64enc():
    return len(base64_lines(codec_text()))


def w_b64dec():
    return len(base64.b64decode(base64_lines(codec_text()).replace(b'\n', b'')))


def w_format():
    c = 0
    f = ''
    for i in range(1, n + 1):
        f = '%d %s %5.2f' % (i, 'item', i / 4)
        c += len(f)
    return '%d,%s' % (c, f)


def w_offset():
    v = ''.join(str(i * i) + ' of the text\n' for i in range(1, 1001))
    while len(v) < 1000000:
        v += v
    v = v[:999990] + 'needletail'
    it = 0
    for _ in range(n):
        it += v.find('needle') + 1
    return it


# The sorts build n lines of (i * 7919) mod n, sort them and read two back.
def w_sortlines():
    v = ''
    for i in range(1, n + 1):
        v += 'w' + str(i * 7919 % n) + '\n'
    lines = v.split('\n')[:-1]
    lines.sort()
    return lines[2] + ',' + lines[n - 1]


def w_sortnumeric():
    v = ''
    for i in range(1, n + 1):
        v += str(i * 7919 % n) + '\n'
    lines = v.split('\n')[:-1]
    lines.sort(key=float)
    return lines[2] + ',' + lines[n - 1]


# Splits "1,2,...,n," into a table keyed 1 to n and joins it again by the keys as texts.
def w_splitcombine():
    v = ''
    for i in range(1, n + 1):
        v += str(i) + ','
    a = {}
    for k, item in enumerate(v.split(',')[:-1], 1):
        a[str(k)] = item
    v = ','.join(a[k] for k in sorted(a))
    return len(v)
# The file workloads: n MB of lines of 99 bytes and a line feed.
path = os.path.join(os.environ.get('TMPDIR') or '/tmp', 'qb_bench_py_%d.txt' % os.getpid())
block = (b'x' * 99 + b'\n') * 10000


def write_file():
    with open(path, 'wb') as f:
        for _ in range(n):
            f.write(block)


def w_writefile():
    write_file()
    return n


def w_readlines():
    c = 0
    with open(path, 'rb') as f:
        for _ in f:
            c += 1
    return c


def w_readall():
    with open(path, 'rb') as f:
        return len(f.read())


def w_convert():
    c = 0
    for i in range(1, n + 1):
        t = '12/' + str(i % 28 + 1) + '/2002'
        m, d, y = (int(x) for x in t.split('/'))
        s = int(time.mktime((y, m, d, 2, 0, 0, 0, 0, -1)))
        c += time.localtime(s).tm_mday
    return c


body = globals().get('w_' + work)
if body is None:
    sys.exit('python3: no workload ' + work)
if work in ('readlines', 'readall'):
    write_file()
t = time.perf_counter()
result = body()
elapsed = time.perf_counter() - t
if os.path.exists(path):
    os.remove(path)
print('%.4f %s' % (elapsed, result))
