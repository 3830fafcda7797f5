# Writes the run folder expected for the fixture line of
# tests/occam/occam_setup_test.cpp into the folder given (python3 only).
# Worked out from the Occam2D file layouts and the set-up rules independently
# of the C++ code: usage python3 make_expected.py run1
import math, struct, sys
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
def log10mag(v): v=abs(v); return f32(math.log10(v)) if v>0 else 0.0
out = sys.argv[1]
CR="\r\n"
# ---- inputs
FR, FP = 5.0, 5.0          # floors (defaults)
std_on, rp_on = True, True
master=[1.0,4.0,16.0,64.0]; use=[1,1,0,1]
NF=-1e32
def row(f,rho,ph,ru,pu,mr=NF,mp=NF): return dict(f=f,rho=f32(rho),ph=f32(ph),ru=ru,pu=pu,mr=f32(mr),mp=f32(mp))
stations=[(0.0,[row(1,100,45,1,1),row(4,50,50,1,0,55),row(16,30,40,1,1)],[0,1,2]),
          (50.0,[],[]),
          (100.0,[row(1,10,30,1,1,10,33),row(4,1,2,1,1),row(64,1000,60,0,1)],[0,1,3]),
          (260.0,[row(4,20,40,1,1),row(64,200,-125,1,1)],[1,3]),
          (400.0,[row(1,100,45,1,1)],[0])]
lower, upper = -1e32, 300.0
def res_err(rho,rhom):
    L=log10mag(rho); term = rp_on and rhom > f32(-1e30)
    if std_on:
        e = (FR/100 + (abs((rhom-rho)/rho) if term else 0))*abs(L)
    else:
        e = log10mag(math.exp(FR/100+abs((rhom-rho)/rho))) if term else math.log10(math.e)*FR/100
    if e<0.001 or e>1e20: e=0.001
    return e
def ph_err(phi,phim):
    if rp_on and phim > f32(-1e30):
        e=(FP/100+abs((phim-phi)/(abs(phi)+0.1)))*(abs(phi)+0.1)
    else: e=FP/100*abs(phi)
    if e<0.1 or e>1e20: e=0.1
    return e
sites=[]; recs=[]; fcount={}
for x,rows,places in stations:
    if x<lower or x>upper or not rows: continue
    data=[]
    for r,m in zip(rows,places):
        if use[m]!=1: continue
        if r['ru']>0: data.append((m,1,log10mag(r['rho']),res_err(r['rho'],r['mr'])))
        if r['pu']>0: data.append((m,2,r['ph'],ph_err(r['ph'],r['mp'])))
    if data:
        sites.append(x)
        for d in data: recs.append((len(sites),)+d)
fidx={}
for m in sorted(set(r[1] for r in recs)): fidx[m]=len(fidx)+1
def pad(t,w): return t.rjust(w)[:w] if len(t)<=w else t[:w]
def e4(v):
    s='%.4e'%v
    return s.replace('-0.0000e+00','0.0000e+00')
desc='Line 10 test'
# ---- data file
L=[]
L.append('FORMAT            OCCAM2MTDATA_1.0'); L.append('TITLE             '+desc)
L.append('SITES             %d'%len(sites))
for x in sites: L.append('station_%.1f'%x)
L.append('OFFSETS')
for x in sites: L.append(pad('%.1f'%x,12))
L.append('FREQUENCIES       %d'%len(fidx))
for m in fidx: L.append(pad(e4(f32(master[m])),12))
L.append('NO.DATABLOCKS     %d'%len(recs)); L.append('SITE,FREQUENCY,DATATYPE,DATUM,ERROR')
for s,m,t,d,e in recs: L.append(pad(str(s),6)+pad(str(fidx[m]),12)+pad(str(t),8)+' '+pad(e4(d),12)+pad(e4(e),12))
open(out+'/occamdat','wb').write((CR.join(L)+CR).encode())
# ---- mesh construction
B=100.0; NL=5; D=2.0; TOP=10.0; DT=0.5
s=[f32(x) for x in sites]; x=[s[0]]
for P in range(1,len(s)):
    d=s[P]-s[P-1]; k=int(d/B+0.5) if d>B else 1
    for j in range(1,k): x.append(f32(s[P-1]+j*d/k))
    x.append(s[P])
N=len(x); h=[(x[i+1]-x[i])/2 for i in range(N-1)]
a=[3*h[0]]; b=[3*h[-1]]
for i in range(6):
    a.append(min(3*a[-1],1e6)); b.append(min(3*b[-1],1e6))
blocks=[list(reversed(a)),[h[0]]*2,[h[0]]*2]+[[h[P-1],h[P]] for P in range(1,N-1)]+[[h[-1]]*2,[h[-1]]*2,b]
cols=[w for bl in blocks for w in bl]
assert len(cols)==2*N+18 and len(blocks)==N+4
bind=x[0]-3*h[0]
g=10**(1/D); t=[TOP]; depth=TOP
for P in range(1,NL-1):
    tp=depth*g-depth
    if tp<TOP: tp=TOP
    t.append(tp); depth+=tp
t.append(0.0)
rows=[t[0]/2,t[0]/2,t[1]/2,t[1]/2]+t[2:NL-1]
c=3*t[NL-2]
for i in range(4): rows.append(c); c*=3
lrows=[2,2]+[1]*(NL-3)+[4]
assert len(rows)==NL+5
# ---- mesh file
def cw(v):
    if v<100: p=6
    elif v<1000: p=4
    elif v<1e4: p=2
    else: p=0
    return pad('%.*f'%(p,v),14)
def rh(v):
    if v<100: p=6
    elif v<1000: p=5
    elif v<1e5: p=4
    elif v<1e6: p=3
    elif v<1e7: p=2
    elif v<1e8: p=1
    else: p=0
    return pad('%.*f'%(p,v),14)
def fields(vals,fmt,limit):
    lines=[]; cur=''
    for v in vals:
        cur+=fmt(v)
        if len(cur)>=limit: lines.append(cur); cur=''
    if cur: lines.append(cur)
    return lines
C=len(cols); R=len(rows)
M=[' MESH FILE FROM Pelorin','     0'+pad(str(C+1),6)+pad(str(R+1),6)+'     0     0     2']
M+=fields(cols,cw,80); M+=fields(rows,rh,80); M.append('     0')
for r in range(R):
    for tri in range(4): M.append('?'*C)
open(out+'/mesh','wb').write((CR.join(M)+CR).encode())
# ---- model file
W=[sum(bl) for bl in blocks]; CC=[len(bl) for bl in blocks]
Mo=['FORMAT:           OCCAM2MTMOD_1.0','MODEL NAME:       '+desc,'DESCRIPTION:      SIMPLE INVERSION',
    'MESH FILE:        mesh','MESH TYPE:        PW2D','STATICS FILE:     none','PREJUDICE FILE:   none',
    'BINDING OFFSET:   %.1f'%bind,'NUM LAYERS:       %d'%NL]
npar=0
for i in range(NL):
    n=len(W); bb=1  # 0-based index of block 2
    while bb<=n-3:
        if (W[bb]+W[bb+1])*DT < t[i]:
            W[bb]+=W[bb+1]; CC[bb]+=CC[bb+1]; del W[bb+1]; del CC[bb+1]; n-=1
        else: bb+=1
    if n>3 and W[n-3]/8>=W[n-2]:
        W[n-3]+=W[n-2]; CC[n-3]+=CC[n-2]; del W[n-2]; del CC[n-2]; n-=1
    Mo.append(pad(str(lrows[i]),6)+pad(str(n),6))
    Mo+=fields(CC,lambda v:pad(str(v),6),150)
    npar+=n
Mo.append('NO. EXCEPTIONS:   0')
open(out+'/inmodel','wb').write((CR.join(Mo)+CR).encode())
# ---- startup
S=['FORMAT:           OCCAMITER_1.0','DESCRIPTION:      '+desc,'MODEL FILE:       inmodel','DATA FILE:        occamdat',
   'DATE/TIME:        05-March-2026','MAX ITER:         20','REQ TOL:          1.2','IRUF:             1',
   'DEBUG LEVEL:      1','ITERATION:        0','PMU:              5.0','RLAST:            1.e+07','TLAST:            100',
   'IFFTOL:           0','NO. PARMS:        %d'%npar]
S+=fields([log10mag(f32(100.0))]*npar,lambda v:pad('%.4f'%v,15),60)
open(out+'/startup','wb').write((CR.join(S)+CR).encode())
RUN='''#!/bin/sh
# Runs Occam2D on the startup file of this folder: the program OCCAM2D
# names when it is set, else Occam2D or occam2d from the PATH.
runnable() { [ -f "$1" ] && [ -x "$1" ]; }
from=$(pwd)
CDPATH= cd -- "$(dirname -- "$0")" || exit 1
program=
if [ -n "$OCCAM2D" ]; then
    case $OCCAM2D in
        /*) program=$OCCAM2D ;;
        */*) program=$from/$OCCAM2D ;;
        *) program=$(command -v "$OCCAM2D") ;;
    esac
    if ! runnable "$program"; then
        echo "OCCAM2D names \\"$OCCAM2D\\", which is not a program that can be run." >&2
        exit 127
    fi
else
    for name in Occam2D occam2d; do
        found=$(command -v "$name") && runnable "$found" && {
            program=$found
            break
        }
    done
    if [ -z "$program" ]; then
        echo "Occam2D was not found: neither Occam2D nor occam2d is on the PATH. Put the program on the PATH, or set OCCAM2D to its path." >&2
        exit 127
    fi
fi
exec "$program" "$@"
'''
open(out+'/occam_run.sh','wb').write(RUN.encode())
print('sites',sites,'nodes',x,'params',npar,'records',len(recs))
