import type { Product } from '../stock/words';
import { AdjustDialog } from './AdjustDialog';
import { ImportDialog } from './ImportDialog';
import { PriceDialog } from './PriceDialog';
import { ProductForm } from './ProductForm';
import { SplitDialog } from './SplitDialog';

export type ProductDialog =
  | { kind: 'form'; product?: Product }
  | { kind: 'price'; product: Product }
  | { kind: 'adjust'; product: Product }
  | { kind: 'split'; product: Product }
  | { kind: 'import' };

// The one dialog open over the product list or the product drawer.
export function ProductDialogs({ dialog, setDialog, onDone }: { dialog: ProductDialog; setDialog: (d: ProductDialog | null) => void; onDone: () => void }) {
  const close = () => setDialog(null);
  switch (dialog.kind) {
    case 'form':
      return <ProductForm product={dialog.product} onClose={close} onDone={onDone} onSplit={(p) => setDialog({ kind: 'split', product: p })} />;
    case 'price':
      return <PriceDialog product={dialog.product} onClose={close} onDone={onDone} />;
    case 'adjust':
      return <AdjustDialog product={dialog.product} onClose={close} onDone={onDone} />;
    case 'split':
      return <SplitDialog product={dialog.product} onClose={close} onDone={onDone} />;
    case 'import':
      return <ImportDialog onClose={close} onDone={onDone} />;
  }
}
