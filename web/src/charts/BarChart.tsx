import { useEffect, useRef, useState, type ReactNode } from 'react';
import { barShare, chartScale, columnWidth, labelEvery, MIN_CHART_WIDTH, PLOT_PAD } from './scale';
import './charts.css';

export interface ChartPoint {
  key: string;
  label: string;
  value: number;
  tip: ReactNode;
}

function useBoxWidth<T extends HTMLElement>(): [React.RefObject<T | null>, number] {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(600);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setWidth(Math.max(MIN_CHART_WIDTH, Math.floor(el.clientWidth)));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return [ref, width];
}

export function BarChart({
  points,
  height = 220,
  format,
  stressLast,
  label,
  minTop = 0,
}: {
  points: ChartPoint[];
  height?: number;
  format: (v: number) => string;
  stressLast?: boolean;
  label: string;
  minTop?: number;
}) {
  const [box, width] = useBoxWidth<HTMLDivElement>();
  const [hover, setHover] = useState<number | null>(null);
  const plotW = width - PLOT_PAD.left - PLOT_PAD.right;
  const plotH = height - PLOT_PAD.top - PLOT_PAD.bottom;
  const { top, ticks } = chartScale(
    points.map((p) => p.value),
    minTop,
  );
  const n = Math.max(1, points.length);
  const slot = plotW / n;
  const colW = columnWidth(slot);
  const every = labelEvery(points.length, plotW);
  const y = (v: number) => PLOT_PAD.top + plotH - (v / top) * plotH;
  const hovered = hover !== null ? points[hover] : undefined;

  return (
    <div className="chart" ref={box}>
      <svg width={width} height={height} role="img" aria-label={label} className="chart-svg">
        {ticks.map((t) => (
          <g key={t}>
            <line className="chart-grid" x1={PLOT_PAD.left} x2={width - PLOT_PAD.right} y1={y(t)} y2={y(t)} />
            <text className="chart-tick" x={PLOT_PAD.left - 6} y={y(t) + 4} textAnchor="end">
              {format(t)}
            </text>
          </g>
        ))}
        {points.map((p, i) => {
          const cx = PLOT_PAD.left + slot * i + slot / 2;
          const h = (Math.max(0, p.value) / top) * plotH;
          const last = i === points.length - 1;
          const cls = hover === i ? 'chart-col chart-col-hover' : stressLast && !last ? 'chart-col chart-col-light' : 'chart-col';
          return (
            <g key={p.key} onMouseEnter={() => setHover(i)} onMouseLeave={() => setHover((x) => (x === i ? null : x))}>
              <rect className="chart-slot" x={PLOT_PAD.left + slot * i} y={PLOT_PAD.top} width={slot} height={plotH} />
              {p.value > 0 && <path className={cls} d={columnPath(cx - colW / 2, y(p.value), colW, h)} />}
              {i % every === 0 && (
                <text className="chart-label" x={cx} y={height - 8} textAnchor="middle">
                  {p.label}
                </text>
              )}
            </g>
          );
        })}
      </svg>
      {hovered && hover !== null && (
        <div
          className="chart-tip"
          style={{
            left: Math.min(Math.max(PLOT_PAD.left + slot * hover + slot / 2, 70), width - 70),
            top: Math.max(0, y(Math.max(0, hovered.value)) - 8),
          }}
        >
          {hovered.tip}
        </div>
      )}
    </div>
  );
}

// A column with rounded top corners.
function columnPath(x: number, y: number, w: number, h: number): string {
  const r = Math.min(4, h, w / 2);
  const b = y + h;
  return `M${x},${b}V${y + r}Q${x},${y} ${x + r},${y}H${x + w - r}Q${x + w},${y} ${x + w},${y + r}V${b}Z`;
}

export interface BarRow {
  key: string;
  label: ReactNode;
  value: number;
}

export function HorizontalBars({ rows, format }: { rows: BarRow[]; format: (v: number) => ReactNode }) {
  const largest = Math.max(1, ...rows.map((r) => r.value));
  return (
    <div className="hbars">
      {rows.map((r) => (
        <div className="hbar" key={r.key}>
          <div className="hbar-head">
            <span className="hbar-label">{r.label}</span>
            <span className="hbar-value">{format(r.value)}</span>
          </div>
          <div className="hbar-track">
            <div className="hbar-fill" style={{ width: `${barShare(r.value, largest)}%` }} />
          </div>
        </div>
      ))}
    </div>
  );
}
