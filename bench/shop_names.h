// The words the generated shop is made of.
#pragma once

namespace zemora::bench::names {

// Holds the fixed word lists from which the generator builds products, staff and customers. Setup
// joins a brand, an item and a size into a product name, and a first and a last name into a
// customer. Position matters in the category list, since entry 0 is stored as category id 1, and
// inserting a word in the middle shifts the ids after it. The arrays are inline because their
// pointers are not const, so plain definitions would clash when several source files include the
// header.
inline const char* kCategories[] = {
    "Beverages",  "Dairy",        "Canned food", "Grains & flour", "Cooking oil",
    "Toiletries", "Detergents",   "Snacks",      "Biscuits",       "Sweets",
    "Baby care",  "Stationery",   "Frozen food", "Spices",         "Noodles & pasta",
    "Rice",       "Sugar & salt", "Bakery",      "Soft drinks",    "Water",
    "Household",  "Cosmetics",    "Hair care",   "Medicines",      "Electricals",
    "Batteries",  "Phone items",  "Cereals",     "Tea & coffee",   "Confectionery"};
// Brand, item and size are drawn separately, with no check that they suit each other, so "Voltic
// Rice 330ml" is a possible product.
inline const char* kBrands[] = {
    "Adom",   "Nkulenu",   "Gino",   "Frytol",    "Milo",     "Peak",    "Ideal",
    "Tasty",  "Royal",     "Golden", "Kasapreko", "Awake",    "Voltic",  "Ohene",
    "Sunda",  "Pepsodent", "Key",    "Omo",       "Kleesoft", "Yumvita", "Cowbell",
    "Lele",   "Indomie",   "Titus",  "Ecowas",    "Sunny",    "Bel",     "Tom Brown",
    "Obaapa", "Blue Band", "Nido",   "Lipton",    "Nescafe",  "Roots",   "Savanna"};
inline const char* kItems[] = {"Milk",         "Sardines",
                               "Tomato paste", "Rice",
                               "Oil",          "Soap",
                               "Biscuits",     "Noodles",
                               "Sugar",        "Salt",
                               "Water",        "Juice",
                               "Malt",         "Tea",
                               "Coffee",       "Cereal",
                               "Toothpaste",   "Detergent",
                               "Spaghetti",    "Corned beef",
                               "Mackerel",     "Margarine",
                               "Flour",        "Beans",
                               "Gari",         "Groundnut paste",
                               "Chocolate",    "Sweets",
                               "Crackers",     "Lotion",
                               "Pomade",       "Shampoo",
                               "Tissue",       "Matches",
                               "Candles",      "Batteries",
                               "Bulb",         "Exercise book",
                               "Pen",          "Diapers",
                               "Wipes",        "Baby food"};
inline const char* kSizes[] = {"50g",    "70g",   "100g",        "160g",     "200g", "250g",
                               "400g",   "500g",  "1kg",         "2kg",      "5kg",  "330ml",
                               "500ml",  "750ml", "1L",          "1.5L",     "5L",   "small",
                               "medium", "large", "family size", "twin pack"};
// The repeats are weights: seven of the ten entries are "pc", so an even draw picks it 70 percent
// of the time. Removing the duplicates would change the mix of units.
inline const char* kUnits[] = {"pc", "pc", "pc", "pc", "pc", "pc", "pc", "sachet", "tin", "bottle"};
inline const char* kSuppliers[] = {"Melcom Wholesale", "Kumasi Traders", "Accra Distributors",
                                   "Nestle Depot",     "Unilever Agent", "Tema Foods",
                                   "Makola Supplies",  "Volta Beverages"};
inline const char* kVoidReasons[] = {"Customer changed their mind", "Wrong item scanned",
                                     "Price entered wrongly", "Duplicate sale",
                                     "Customer had no money"};
// Setup reads exactly eight entries, so a shorter list would be read past its end and extra names
// would go unused. The part before the space becomes the login, so first names must stay distinct.
inline const char* kCashierNames[] = {"Ama Owusu",   "Kofi Asante",  "Esi Mensah", "Yaw Boakye",
                                      "Abena Darko", "Kwesi Appiah", "Efua Addo",  "Kojo Tetteh"};
// With 14 first names and 12 last names there are 168 pairs, and nothing stops two customers from
// sharing one. The id tells them apart.
inline const char* kFirstNames[] = {"Akua",   "Kwabena", "Adwoa", "Kwaku", "Yaa",
                                    "Fiifi",  "Afia",    "Nana",  "Araba", "Ekow",
                                    "Serwaa", "Kobby",   "Dede",  "Selasi"};
inline const char* kLastNames[] = {"Agyeman",  "Badu",  "Quaye",       "Ofori",
                                   "Antwi",    "Amoah", "Nyarko",      "Sarpong",
                                   "Frimpong", "Adjei", "Owusu-Ansah", "Lartey"};

struct Reason {
  const char* key;
  const char* label;
  int sign;  // -1 removes, +1 adds, 0 either way
};
// The sign gives the direction of a stock change. "correction" can go either way, so its 0 says
// nothing about direction, and multiplying a quantity by it would wipe the quantity out.
inline const Reason kReasons[] = {{"damaged", "Damaged", -1},
                                  {"expired", "Expired", -1},
                                  {"missing", "Missing / stolen", -1},
                                  {"own_use", "Used in the shop / taken home", -1},
                                  {"returned", "Returned to supplier", -1},
                                  {"found", "Found extra stock", 1},
                                  {"correction", "Correction", 0}};

}  // namespace zemora::bench::names
