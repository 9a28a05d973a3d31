# Boards of levels 41-60. Tokens: piece code, '?' hidden, ':NAME' a label; '.' an empty cell.
LEVELS = {}

# Two knots: each crossing is a double piece passed straight through twice; the bridge in each
# loop raises the way out, so the loop cannot be skipped.
LEVELS[41] = dict(grid="""
.    .    o    b:B1 o    .    .    .
.    .    o    .    o    .    .    .
o    bc?:W1 d  o    o    .    .    .
o    .    o:S  .    .    .    o    b:B2
o    o    o    o    o    o    d    o
.    .    .    .    .    .    bc?:W2 .
.    .    .    .    .    .    f    .
""", players=[('k', 'S')], events={'B1': [('CB', ['W1'])], 'B2': [('CB', ['W2'])]})

# Separated by locks: Vessa parks first; Zode opens the way for her, she clears his, and they
# meet again at the two finishes.
LEVELS[42] = dict(grid="""
o:Z  o    o    .    .    b:B  .    .
.    .    o    o    o    d    o    .
.    .    .    .    .    .    o    .
.    .    .    .    .    .    l:L2 .
o:V  o    o    .    .    .    d    f
.    .    o    l:L1 bc?:P1 bc?:P2 d .
.    .    f    .    .    .    o    .
.    .    o    o    o    o    o    .
""", players=[('k', 'Z'), ('m', 'V')],
    events={'B': [('CB', ['P1', 'P2'])]})

# Mirrored twice: the first mirror turns the controls round for a dead-end spur of doubles whose
# bridge raises the way on; the second mirror takes over for the last spur.
LEVELS[43] = dict(grid="""
o:S  o    mr   o    o    .    .
.    .    .    .    d    d    b:B
.    .    .    .    o    .    .
.    .    bc?:H1 bc?:H2 me .    .
.    .    mr   .    o    .    .
.    .    o    o    d    o    o
.    .    .    .    .    .    o
.    .    .    f    o    o    me
""", players=[('k', 'S')], events={'B': [('CB', ['H1', 'H2'])]})

# Echo: from the record piece to the replay piece every press is taped, through a transfer; the
# tape is then walked again from the replay piece, so it has to fit three places at once.
LEVELS[44] = dict(grid="""
o:S  .    .    .    td:TD .   .    .    .
o    .    .    .    o    rb:RB o   o    .
d    b:B1 .    .    .    o    o    o    .
bc?:H1 ra:RA o o    .    .    .    o    o
.    o    o    t:T  .    .    .    .    o
.    .    .    .    .    .    b:B2 d    d
.    .    .    f    o    o    o    o    bc?:H2
""", players=[('k', 'S')], events={'RA': [('REC',)], 'RB': [('REP',)], 'T': [('TP', 'TD')],
    'B1': [('CB', ['H1'])], 'B2': [('CB', ['H2'])]})

# Slippery clock: the ice carries you down the right-hand lane; the clock clears the pieces you
# cannot come back for, but it takes your road too if you step on it before using it.
LEVELS[45] = dict(grid="""
o:S  o    o    d    bc?:H1 o  d    o    o
.    .    .    b:B1 .    .    b:B2 .    i:I1
.    o:Z  .    .    .    .    .    .    o
.    .    .    .    .    .    .    .    o
.    .    .    o    o:X1 o    bc?:H2 o  o
.    .    .    o    .    o:Y  .    .    .
.    .    .    o    o    tm:C o    o    .
.    .    .    .    .    .    .    f    .
""", players=[('k', 'S')], events={'I1': [('MP', 'DDD')], 'C': [('RM', ['X1', 'Y', 'Z'])],
    'B1': [('CB', ['H1'])], 'B2': [('CB', ['H2'])]})

# One press, two mazes: Zode and Vessa walk boards of different shapes, and every press has to
# be safe for both of them.
# Two tracks, one path: both characters walk the same turns, but each board has its own false
# turnings, cleared only near the end by the other one's remove piece.
LEVELS[46] = dict(grid="""
o:Z    o      o      .      .      .      o:V    o      o      .    
o:DZ2  .      o      .      .      .      .      o:DV2  o      .    
o      o      o      .      .      .      o      o      o      .    
o      o:DZ1  .      .      .      .      o      .      .      .    
o      d      o      o      .      .      o      d      o      o    
.      o      .      o      .      .      .      o      o:DV1  o    
o      d      o      o      .      .      o      d      o      o    
o      o      .      .      .      .      rm:RV  o      .      .    
o      o      rm:RZ  o      .      .      o      o      o      f    
.      .      .      f      .      .      .      .      .      .    
""", players=[('k', 'Z'), ('m', 'V')], events={'RZ': [('RM', ['DV1', 'DV2'])], 'RV': [('RM', ['DZ1', 'DZ2'])]})

# Slide chain: one slide hands you to the next; the doubles under their tracks must still hold
# when the slides run over them, so visit them once before and once after.
LEVELS[47] = dict(grid="""
o:S  o    s:S1 .    .    .    .    .    .    .
.    .    o    .    .    .    .    .    .    .
o    o    d    o    s:S2 .    .    .    .    .
o    .    o    .    o    .    .    o    o    o
o    .    d    o    o    .    .    o    .    o
o    o    d    .    .    .    .    o    o    d
.    .    o    o    s:S3 .    .    s:S4 .   o
.    .    .    .    o    o    o    o    .    o
.    .    .    .    .    .    .    f    o    o
""", players=[('k', 'S')], events={'S1': [('MP', 'DDRR')], 'S2': [('MP', 'DDLL')], 'S3': [('MP', 'DRR')],
    'S4': [('MP', 'UUURR')]})

# Road works: each move trigger flies a loose piece into the gap ahead; break a loose piece by
# walking on it first and the road is never built.
LEVELS[48] = dict(grid="""
o:S  o    o    .    .    .    .
.    o:P1 o    .    .    .    .
mt:M1 o   o    .    .    .    .
e:G1 .    .    .    .    .    .
o    o    o    o:P2 .    .    .
.    .    d    o    .    .    .
mt:M2 o   o    .    .    .    f
e:G2 .    .    o:P3 .    .    o
o    o    o    o    mt:M3 e:G3 o
""", players=[('k', 'S')], events={'M1': [('MB', 'P1', ['G1'])], 'M2': [('MB', 'P2', ['G2'])],
    'M3': [('MB', 'P3', ['G3'])]})

# Keep it for him: Zode is carried into Vessa's half and parks on a lock; Vessa must clear her
# half without stepping on the destination piece his second transfer needs.
LEVELS[49] = dict(grid="""
o:Z  o    d    o    t:T1 .    .    .    .
.    .    o    .    .    .    .    .    .
.    .    .    .    .    .    td:D1 o  o
o:V  o    d    o    l:L1 .    f    .    o
.    .    o    .    o    .    o    .    o
.    .    .    .    o    td:D2 o   .    o
.    .    .    .    o    o    o    .    o
.    .    .    .    .    .    o    l:L2 o
.    .    .    .    f    o    o    t:T2 .
""", players=[('k', 'Z'), ('m', 'V')], events={'T1': [('TP', 'D1')], 'T2': [('TP', 'D2')]})

# Through the looking glass together: both step into mirror mode at once, part at the locks, and
# each has to find the way out of the mirror alone.
LEVELS[50] = dict(grid="""
o:Z  mr   o    .    o    o    me   .    .
.    .    o    .    o    .    o    .    .
.    .    o    o    o    o    d    .    .
.    .    .    .    .    .    o    .    .
o:V  mr   o    .    .    .    l:L2 o    .
.    .    o    .    .    .    .    o    .
.    .    o    l:L1 o    o    .    o    o
.    .    .    me   o    d    o    .    o
.    .    .    o    o    f    .    .    f
""", players=[('k', 'Z'), ('m', 'V')])

# The tape keeps what you walked, not what you pressed: the recording starts in the mirror, and
# the replay runs over a mirror end and a bridge on its own.
LEVELS[51] = dict(grid="""
o:S  .    .    .    .    .    .    .    .    .
o    .    .    .    .    .    .    .    .    .
d    b:B0 .    o    o    o    .    o    b:B1 o
bc?:H0 .  .    o    .    o    .    me   .    o
o    ra:RA mr  o    .    rb:RB o  o    .    o
.    .    .    .    .    .    .    .    .    o
.    .    .    .    .    .    o    o    bc?:H1 o
.    .    .    .    .    .    o    .    .    .
.    .    .    .    .    f    o    .    .    .
""", players=[('k', 'S')], events={'B0': [('CB', ['H0'])], 'B1': [('CB', ['H1'])],
    'RA': [('REC',)], 'RB': [('REP',)]})

# Switchboard: every transfer lands in the middle of a half-walked island; leave the landing
# piece standing and the right half unwalked for when you come back.
LEVELS[52] = dict(grid="""
o:S  o    o    t:T1 .    .    .    .    .
f    .    td:D4 .   .    .    .    .    .
o    o    o    .    .    .    .    .    .
.    .    .    .    .    .    .    .    .
t:T2 o    o    td:D1 o   td:D3 .    .    .
.    .    .    .    t:T4 .    .    .    .
.    .    .    .    .    .    .    .    td:D5
td:D2 o   d    o    o    .    .    o    d
.    .    d    .    d    o    t:T3 .    o
.    .    o    .    o    .    .    t:T5 o
""", players=[('k', 'S')], events={'T1': [('TP', 'D1')], 'T2': [('TP', 'D2')], 'T3': [('TP', 'D5')],
    'T4': [('TP', 'D4')], 'T5': [('TP', 'D3')]})

# Remote clock: Zode's clock clears the loose pieces of Vessa's half, and one piece of her road
# with them; hand over at the locks so that she is through before he gets there.
LEVELS[53] = dict(grid="""
o:Z  o    o    o    .    o    o    o    .
.    .    .    o    tm:C o    .    o    .
.    .    .    o    o    .    .    o    .
.    .    .    l:L2 o    o    o    o    .
.    .    .    .    .    o    o    f    .
o:V  o    o    l:L1 o    o:X  l:L3 .    f
.    .    .    .    o:J1 .    o    .    o
.    .    .    .    o:J2 .    o    o    o
""", players=[('k', 'Z'), ('m', 'V')], events={'C': [('RM', ['X', 'J1', 'J2'])]})

# Ice maze: every ice piece throws you its own way and breaks once used; the doubles are the
# pieces that a throw and a walk both cross.
LEVELS[54] = dict(grid="""
o:S     o       o       .       o       o       o       f       .
.       .       i:I0    .       o       .       o       o       .
.       .       o       .       i:I1    .       i:I2    o       o
.       .       d       d       d       .       o       .       o
.       .       i:I3    .       i:I4    .       o       .       o
.       .       o       .       o       o       o       .       o
.       .       o       .       .       .       .       .       i:I5
.       .       o       o       o       o       o       o       o
""", players=[('k', 'S')], events={'I0': [('MP', 'DD')], 'I1': [('MP', 'UU')], 'I2': [('MP', 'DDD')],
    'I4': [('MP', 'U')], 'I3': [('MP', 'DDD')], 'I5': [('MP', 'UUUU')]})

# Her own echo: both walk the same turns, but Vessa tapes hers and walks the tape again on her
# own while Zode waits; the board after it must suit them both.
LEVELS[55] = dict(grid="""
d:Z     d       o       o       .       o       o       .       .       .     
o       o       .       o       .       o       o       .       .       .     
.       .       .       o       o       o       o       .       .       .     
.       .       f       o       d       o       o       .       .       .     
.       .       .       .       o       .       .       .       .       .     
d:V     d       o       ra:RA   .       o       rb:RB   .       o       o     
o       o       .       o       .       o       o       .       o       o     
.       .       .       o       o       o       o       o       o       o     
.       .       .       .       .       f       o       d       o       o     
.       .       .       .       .       .       .       o       .       .
""", players=[('k', 'Z'), ('m', 'V')], events={'RA': [('REC',)], 'RB': [('REP',)]})

# The finale: a double spur side by side, then the locks hand over four times: ice and a bridge
# for Zode, a tape and a move trigger for Vessa, a slide and a clock for him, and her last walk
# home in the mirror.
LEVELS[60] = dict(grid="""
o:Z  d    o?:HZ o   .    o:J1 .    o    o    o
.    b:BZ .    o    i:I  o    o    o    .    o
.    .    .    .    f    o    o    .    b:B  d
o:V  d    o?:HV o   .    .    o    .    .    bc?:H
.    b:BV .    l    .    .    mr   l    l    o
.    .    .    ra:RA o   .    .    e:G  o    o
.    .    .    .    o    rb:RB o   mt:M .    s:S
.    .    .    .    .    .    o    o    .    o
.    .    .    .    .    .    .    o:P  o    o
.    .    .    f    o    o    o    o    tm:C .
""", players=[('k', 'Z'), ('m', 'V')], events={'I': [('MP', 'RRR')], 'BZ': [('CB', ['HZ'])], 'BV': [('CB', ['HV'])], 'B': [('CB', ['H'])],
    'S': [('MP', 'DDL')], 'C': [('RM', ['J1'])], 'RA': [('REC',)], 'RB': [('REP',)],
    'M': [('MB', 'P', ['G'])]})

# Rejoined: the two walk the same turns apart until the ice throws Vessa into Zode's lane, right
# in front of him; then the doubles have to carry them both.
LEVELS[57] = dict(grid="""
o:Z     .       o       o       o       .       .       .       .       .     
d       o       o       .       o       o       d       d       d       f     
o       .       .       .       .       o       o       .       o       .     
.       .       .       .       .       o       o       o       d       .     
.       .       .       .       .       o       o       .       o       .     
o:V     .       o       o       o       o       o       .       .       .
d       o       o       .       o       i:I     o       .       .       .
o       .       .       .       .       .       o       f       .       .
.       .       .       .       .       .       .       .       .       .
""", players=[('k', 'Z'), ('m', 'V')], events={'I': [('MP', 'UUUURU')]})

# Twice over: a small, crowded board where most pieces take two visits; there is exactly one
# order that leaves nothing behind.
LEVELS[56] = dict(grid="""
o    d    f    o    o
d    o    .    d    o
d    o    .    d    o
.    d    d    o    o:S
""", players=[('k', 'S')])

# The grand tour, alone: a slide, a spur, a transfer, the mirror, a tape, a move trigger and a
# clock, one after another on the largest board; each one hides a trap for the next.
LEVELS[58] = dict(grid="""
o:S  o    s:SL .    .    .    td:TD mr  o    .
o:J1 .    o    .    .    .    .    .    o    .
o    o    o    .    .    .    .    o    d    .
o    o    d    b:B  .    .    .    .    o    .
.    .    t?:T .    .    .    o    o    me   .
.    f    .    .    .    .    ra:RA .   .    .
.    o    .    .    .    .    o    o    .    .
.    o    tm:C .    .    .    rb:RB o   .    .
.    .    o    .    .    o:P  o    o    .    .
.    .    o    e:G  mt:M o   o    o    .    .
""", players=[('k', 'S')], events={'SL': [('MP', 'DDLL')], 'T': [('TP', 'TD')], 'RA': [('REC',)],
    'RB': [('REP',)], 'M': [('MB', 'P', ['G'])], 'C': [('RM', ['J1'])], 'B': [('CB', ['T'])]})

# Shared ground: Vessa's road crosses Zode's twice on double pieces; once they part at the locks,
# each must stay off the other's road until it has been walked.
LEVELS[59] = dict(grid="""
o:Z     .       o:V     .       .       .       .       .       .       .     
o       .       o       .       .       .       o       o       o       o     
o       .       o       .       .       .       o       .       .       f     
o       .       l       o       o       .       o       .       .       .     
o       .       .       .       o       .       o       .       .       .     
o       o       o       o       d       o       d       o       o       .     
.       .       .       .       o       .       o       .       o       .     
.       .       .       .       o       o       o       .       l       .     
.       .       .       .       .       .       .       .       o       .     
.       .       .       .       .       f       o       o       o       .
""", players=[('k', 'Z'), ('m', 'V')])
